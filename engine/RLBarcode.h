// Barcodes: the symbologies that turn a text into a pattern of bars and
// spaces, and the report controls that draw that pattern into a picture on
// the page (the caption, or a field's or formula's value).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/RLReport.h"
#include "engine/RLReportSettings.h"

enum TRLBarcodeType {
  bcCode2OF5Interleaved,
  bcCode2OF5Industry,
  bcCode2OF5Matrix,
  bcCode39,
  bcCode39Extended,
  bcCode128A,
  bcCode128B,
  bcCode128C,
  bcCode93,
  bcCode93Extended,
  bcMSI,
  bcPostNet,
  bcCodaBar,
  bcEAN8,
  bcEAN13,
  bcUPC_A,
  bcUPC_E0,
  bcUPC_E1,
  bcUPC_Supp2,
  bcUPC_Supp5,
  bcEAN128A,
  bcEAN128B,
  bcEAN128C
};

enum TRLBarcodeCheckSumMethod { cmNone, cmModule10 };
enum TRLBarcodeInvalidCode { icEmptyRect, icCrossOut, icDrawAnyway };
enum TRLBarcodeOrientation { boLeftToRight, boBottomToTop, boTopToBottom };
enum TRLBarcodeTextOption { boNone, boCode, boType, boBoth };

struct TRLBarcodeTypeInfo {
  const char *Name;
  bool DigitsOnly;
};

namespace RLBarcode {

extern const TRLBarcodeTypeInfo BarcodeTypeInfo[23];

// "0" characters in front of s until it has n characters.
std::string ZeroPad(const std::string &s, size_t n);
// s followed by its modulo-10 digit (weights 3, 1, ... from the right); a
// character that is not a digit raises the integer conversion error.
std::string AddModulo10(const std::string &s);

const TEnumInfo &BarcodeTypeEnumInfo();

} // namespace RLBarcode

class TRLCustomBarcode : public TRLCustomControl {
  VLX_CLASS(TRLCustomBarcode, TRLCustomControl)
public:
  explicit TRLCustomBarcode(TComponent *owner);
  ~TRLCustomBarcode() override;

  TRLBarcodeType BarcodeType() const { return barcodeType_; }
  void SetBarcodeType(TRLBarcodeType value);
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor value);
  bool CheckSum() const { return checkSum_; }
  void SetCheckSum(bool value);
  TRLBarcodeCheckSumMethod CheckSumMethod() const { return checkSumMethod_; }
  void SetCheckSumMethod(TRLBarcodeCheckSumMethod value);
  TRLBarcodeInvalidCode InvalidCode() const { return invalidCode_; }
  void SetInvalidCode(TRLBarcodeInvalidCode value);
  TRLMargins *Margins() const { return margins_.get(); }
  void SetMargins(TRLMargins *value);
  int Module() const { return module_; }
  void SetModule(int value);
  TRLBarcodeOrientation Orientation() const { return orientation_; }
  void SetOrientation(TRLBarcodeOrientation value);
  double Ratio() const { return ratio_; }
  void SetRatio(double value);
  TRLBarcodeTextOption ShowText() const { return showText_; }
  void SetShowText(TRLBarcodeTextOption value);

  // The pattern of element codes for text; sets InvalidCodeFound and the
  // widths, and writes a clamped ratio back.
  std::string MakeBarPattern(const std::string &text);
  // Width and kind (0 space, 1 bar, 2 short bar) of one element code.
  void GetModuleSize(char code, int &width, int &kind) const;
  int PatternWidth(const std::string &pattern) const;
  std::string TypeName() const { return RLBarcode::BarcodeTypeInfo[barcodeType_].Name; }
  bool InvalidCodeFound() const { return invalidCodeFound_; }
  int W(int index) const { return widths_[index]; }

  // The code image of text at width x height pixels; the caller owns it.
  std::unique_ptr<TBitmap> MakeBarcodeBitmap(const std::string &text, int width, int height);
  // The code image placed in rect, turned by the orientation; the caller owns
  // it, and x, y receive its place.
  std::unique_ptr<TBitmap> MakePlacedBitmap(const TRect &rect, int &x, int &y);

  void ComputeSize(int &width, int &height) override;
  void PerformPrint() override;

private:
  std::string ApplyCheckSum(const std::string &s) const;
  std::string Encode2of5Interleaved(const std::string &t) const;
  std::string Encode2of5Industry(const std::string &t) const;
  std::string Encode2of5Matrix(const std::string &t) const;
  std::string EncodeCode39(const std::string &t);
  // The full-ASCII sequences of t, written with the shifts for $, %, / and +;
  // a code above 127 is left out and flags the code.
  std::string FullAsciiText(const std::string &t, const char *shifts);
  std::string EncodeCode39Extended(const std::string &t);
  std::string EncodeCode128(const std::string &t) const;
  std::string EncodeCode93(const std::string &t);
  std::string EncodeCode93Extended(const std::string &t);
  std::string EncodeMSI(const std::string &t) const;
  std::string EncodePostNet(const std::string &t) const;
  std::string EncodeCodaBar(const std::string &t);
  std::string EncodeEAN8(const std::string &t);
  std::string EncodeEAN13(const std::string &t);
  std::string EncodeUPC_A(const std::string &t);
  std::string EncodeUPC_E(const std::string &t);
  std::string EncodeUPC_Supp5(const std::string &t) const;
  std::string EncodeUPC_Supp2(const std::string &t) const;
  void ComputeWidths();

  TRLBarcodeType barcodeType_ = bcCode2OF5Interleaved;
  TColor barColor_ = clBlack;
  bool checkSum_ = false;
  TRLBarcodeCheckSumMethod checkSumMethod_ = cmModule10;
  TRLBarcodeInvalidCode invalidCode_ = icEmptyRect;
  std::unique_ptr<TRLMargins> margins_;
  int module_ = 1;
  TRLBarcodeOrientation orientation_ = boLeftToRight;
  double ratio_ = 2;
  TRLBarcodeTextOption showText_ = boNone;
  uint8_t widths_[4] = {1, 2, 3, 4};
  bool invalidCodeFound_ = false;
};

class TRLBarcode : public TRLCustomBarcode {
  VLX_CLASS(TRLBarcode, TRLCustomBarcode)
public:
  explicit TRLBarcode(TComponent *owner) : TRLCustomBarcode(owner) {}
};

// A barcode of a dataset field's value or of a formula's.
class TRLCustomDBBarcode : public TRLCustomBarcode {
  VLX_CLASS(TRLCustomDBBarcode, TRLCustomBarcode)
public:
  explicit TRLCustomDBBarcode(TComponent *owner);
  const std::string &DataField() const { return binding_.Field; }
  void SetDataField(const std::string &value);
  const std::string &DataFormula() const { return binding_.Formula; }
  void SetDataFormula(const std::string &value);
  TDataSource *DataSource() const { return binding_.Source.Get(); }
  void SetDataSource(TDataSource *value);
  TDataSet *DataSet() const;
  // Raises when the data set has no such field.
  TField *Field() const;
  std::string GetDataText();
  std::string BuildCaption() override;
  void Notification(TComponent *component, TOperation operation) override;

private:
  TRLDataBinding binding_;
};

class TRLDBBarcode : public TRLCustomDBBarcode {
  VLX_CLASS(TRLDBBarcode, TRLCustomDBBarcode)
public:
  explicit TRLDBBarcode(TComponent *owner) : TRLCustomDBBarcode(owner) {}
};

namespace RLBarcode {
// Registers the two barcode classes with the class registry.
void RegisterClasses();
} // namespace RLBarcode
