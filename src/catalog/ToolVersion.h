// The tool-version entries: the firmware-generation choices the printer entry dialog offers for
// a model, filled by the feature object of that model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/mdlTarqVar.h"

namespace tarq {

// The tool-version code stored with a printer when no choice was made.
inline constexpr const char* kDefaultToolVersionCode = "0";

// One choice: Name is the line "code=display".
class TObj_Ult_PrtVerOfToolA : public TOwnedObject {
 public:
  TObj_Ult_PrtVerOfToolA() = default;
  TObj_Ult_PrtVerOfToolA(std::string code, std::string display, std::string hint)
      : Name(code + "=" + display),
        Code(std::move(code)),
        Display(std::move(display)),
        Hint(std::move(hint)) {}

  std::string Name;
  std::string Code;
  std::string Display;
  std::string Hint;
};

// The owned list of choices of one model.
class TObj_Ult_PrtVerOfToolMg : public TOwnedObject {
 public:
  ~TObj_Ult_PrtVerOfToolMg() override { Clear(); }

  void Add(std::unique_ptr<TObj_Ult_PrtVerOfToolA> entry);
  // Frees every entry, last first.
  void Clear();

  int Count() const { return static_cast<int>(entries_.size()); }
  const TObj_Ult_PrtVerOfToolA& At(int index) const { return *entries_.at(index); }
  // The entry with this code, or null.
  const TObj_Ult_PrtVerOfToolA* FindByCode(const std::string& code) const;
  // The entry whose display text (or name) is this text, or null.
  const TObj_Ult_PrtVerOfToolA* FindByDisplay(const std::string& display) const;

 private:
  std::vector<std::unique_ptr<TObj_Ult_PrtVerOfToolA>> entries_;
};

}  // namespace tarq
