// VellixClean: started in the report server's output directory, deletes the
// documents and images it left there and ends with exit code 0.
#include "cleaner/Unit3.h"

int main() {
  // Creating the main form does the whole work; nothing that fails changes the exit code.
  try {
    TForm3 Form3;
  } catch (...) {
  }
  return 0;
}
