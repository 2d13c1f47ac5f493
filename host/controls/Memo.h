// A multi-line edit: an edit whose text holds line breaks, with Enter starting a new line.
#pragma once
#include <string>
#include <vector>

#include "host/controls/StdCtrls.h"

namespace kel {

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
KEL_ENUM(TScrollStyle, "ssNone", "ssHorizontal", "ssVertical", "ssBoth");

class TMemo : public TEdit {
  KEL_CLASS(TMemo)
 public:
  explicit TMemo(TComponent* AOwner);
  // The text split at its line breaks ("\n"; a final break starts no further line).
  std::vector<std::string> Lines() const;
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v) { Update(FWordWrap, v, TAspect::Style); }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v) { Update(FScrollBars, v, TAspect::Style); }

 protected:
  void HandleChar(char Key) override;
  void PasteChar(char c) override { c == '\r' ? HandleChar(c) : TEdit::PasteChar(c); }

 private:
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
};

}  // namespace kel
