// Scans an SQLite table of ROWS rows (an integer, a 30-character text, a
// double, a date) through a read-only query, reading every field of every row
// through AsString, and prints rows, seconds and peak resident memory; then,
// when the sqlite3 shell is there, the seconds of its SELECT of the same rows
// into /dev/null and the ratio of the two, measured in the same run.
//
//   dataset_scan ROWS [FILE]    the table is made in FILE (a temporary file by default)
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/data/ZDataset.h"

namespace {

void Check(int rc, sqlite3 *db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
}

void MakeTable(const std::string &file, long rows) {
  std::remove(file.c_str());
  sqlite3 *db = nullptr;
  Check(sqlite3_open(file.c_str(), &db), db);
  Check(sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE scan (n INTEGER, label VARCHAR(30), amount DOUBLE, day DATE);"
                     "BEGIN",
                     nullptr, nullptr, nullptr),
        db);
  sqlite3_stmt *ins = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO scan VALUES (?, ?, ?, ?)", -1, &ins, nullptr), db);
  char label[31], day[11];
  for (long i = 0; i < rows; ++i) {
    std::snprintf(label, sizeof label, "row %026ld", i);
    std::snprintf(day, sizeof day, "20%02ld-%02ld-%02ld", i % 30, i % 12 + 1, i % 28 + 1);
    sqlite3_bind_int64(ins, 1, i);
    sqlite3_bind_text(ins, 2, label, 30, SQLITE_STATIC);
    sqlite3_bind_double(ins, 3, static_cast<double>(i) * 0.25);
    sqlite3_bind_text(ins, 4, day, 10, SQLITE_STATIC);
    Check(sqlite3_step(ins), db);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  sqlite3_close(db);
}

constexpr const char *SelectAll = "SELECT n, label, amount, day FROM scan";

// Seconds the sqlite3 shell takes to print the rows into /dev/null; -1 without the shell.
double ShellSeconds(const std::string &file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string db = file;
  std::string sql = SelectAll;
  char name[] = "sqlite3";
  char *args[] = {name, db.data(), sql.data(), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ROWS [FILE]\n", argv[0]);
    return 2;
  }
  long rows = std::atol(argv[1]);
  std::string file =
      argc > 2 ? argv[2] : "/tmp/vlx_dataset_scan_" + std::to_string(getpid()) + ".db";
  MakeTable(file, rows);

  auto start = std::chrono::steady_clock::now();
  size_t bytes = 0;
  long seen = 0;
  {
    TOwned<TComponent> form(new TComponent(nullptr));
    auto *conn = new TZConnection(form.get());
    conn->Protocol = "sqlite-3";
    conn->Database = file;
    auto *q = new TZReadOnlyQuery(form.get());
    q->SetConnection(conn);
    q->SetSQLText(SelectAll);
    q->Open();
    int count = q->FieldCount();
    for (; !q->Eof(); q->Next()) {
      for (int i = 0; i < count; ++i)
        bytes += q->Fields(i)->AsString().size();
      ++seen;
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Peak memory of this process alone, before the shell runs.
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  if (seen != rows) {
    std::fprintf(stderr, "read %ld rows of %ld\n", seen, rows);
    return 1;
  }
  double shell = ShellSeconds(file);
  if (argc <= 2)
    std::remove(file.c_str());
  std::printf("rows %ld seconds %.3f peak_rss_kb %ld text_bytes %zu", seen, seconds,
              usage.ru_maxrss, bytes);
  if (shell > 0)
    std::printf(" sqlite3_seconds %.3f ratio %.2f", shell, seconds / shell);
  std::printf("\n");
  return 0;
}
