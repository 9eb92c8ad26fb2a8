// The paper table and the look-ups from a size in millimetres to a paper.
#include "pagemodel/RLTypes.h"

#include <cmath>

namespace RLTypes {

#define VLX_PAPER_INFO(name, width, height, description, userSizeOnly, paperCode)                  \
  {#name, width, height, description, userSizeOnly, paperCode},
// Each entry stands at its enumerator's index because both expand the same list; constinit rejects
// a table that would need run-time initialisation.
constinit const std::array<TRLPaperInfo, PaperSizeCount> PaperTable = {
    {VLX_PAPER_SIZES(VLX_PAPER_INFO)}};
#undef VLX_PAPER_INFO

TRLPaperSize PaperSizeBySize(double width, double height) {
  int best = fpCustom;
  double bestDistance = 0;
  for (int i = 0; i < fpCustom; ++i) {
    const TRLPaperInfo &info = PaperTable[i];
    if (info.UserSizeOnly)
      continue;
    double distance = std::fabs(width - info.Width) + std::fabs(height - info.Height);
    // The strict comparison lets the earlier entry win a tie: 210 x 297 is at distance 0 from
    // fpA4, fpA4_Small and fpA4_Transverse, and gives fpA4.
    if (distance < 0.01 && (best == fpCustom || distance < bestDistance)) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<TRLPaperSize>(best);
}

TRLDetectedPaper DetectPaperSize(bool landscape, double width, double height) {
  // Starts as a user size with the caller's measures, so a miss needs no further step.
  TRLDetectedPaper result{UserPaperCode, width, height, landscape ? 2 : 1};
  TRLPaperSize paper = PaperSizeBySize(width, height);
  if (paper != fpCustom) {
    result.PaperCode = PaperTable[paper].PaperCode;
    result.PaperWidth = PaperTable[paper].Width;
    result.PaperHeight = PaperTable[paper].Height;
  }
  return result;
}

} // namespace RLTypes
