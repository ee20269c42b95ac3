/*
 * Collects the parameter forms into one table of openers keyed by class name. The block forms live
 * in a static list of name and factory pairs, built on first use, and both the lookup and the
 * registration walk that list. The two numbered-key forms and the named forms are added to the
 * same openers after it. Each opener builds its form only when it is called, for the model context
 * current at that moment, runs it modally and destroys it when exec returns.
 */
#include "params/forms/ParaFormRegistry.h"

#include "params/forms/FormParaSet_M01.h"
#include "params/forms/FormParaSet_M01P.h"
#include "params/forms/FormParaSet_M02.h"
#include "params/forms/FormParaSet_M07.h"
#include "params/forms/FormParaSet_M08.h"
#include "params/forms/FormParaSet_M13.h"
#include "params/forms/FormParaSet_M14.h"
#include "params/forms/FormParaSet_M17_M22.h"
#include "params/forms/FormParaSet_M50.h"

namespace tarq {

namespace {

constexpr std::string_view kClassPrefix = "T_frmParaSet_";

// One instantiation per form class, so each entry's create is a plain function pointer with the
// signature BlockParaFormEntry expects.
template <class Form>
std::unique_ptr<TBlockParaForm> Create(ModelContext context, BlockExchange exchange, QWidget* parent) {
  return std::make_unique<Form>(std::move(context), std::move(exchange), parent);
}

}  // namespace

const std::vector<BlockParaFormEntry>& BlockParaForms() {
  static const std::vector<BlockParaFormEntry> forms = {
      {"T_frmParaSet_M01", Create<T_frmParaSet_M01>},
      {"T_frmParaSet_M01_Deruvuz", Create<T_frmParaSet_M01_Deruvuz>},
      {"T_frmParaSet_M13", Create<T_frmParaSet_M13>},
      {"T_frmParaSet_M02", Create<T_frmParaSet_M02>},
      {"T_frmParaSet_M02_Deruvuz", Create<T_frmParaSet_M02_Deruvuz>},
      {"T_frmParaSet_M02_M03", Create<T_frmParaSet_M02_M03>},
      {"T_frmParaSet_M05", Create<T_frmParaSet_M05>},
      {"T_frmParaSet_M05_Deruvuz", Create<T_frmParaSet_M05_Deruvuz>},
      {"T_frmParaSet_M06", Create<T_frmParaSet_M06>},
      {"T_frmParaSet_M15", Create<T_frmParaSet_M15>},
      {"T_frmParaSet_M16", Create<T_frmParaSet_M16>},
      {"T_frmParaSet_M17", Create<T_frmParaSet_M17>},
      {"T_frmParaSet_M18", Create<T_frmParaSet_M18>},
      {"T_frmParaSet_M20", Create<T_frmParaSet_M20>},
      {"T_frmParaSet_M21", Create<T_frmParaSet_M21>},
      {"T_frmParaSet_M22", Create<T_frmParaSet_M22>},
      {"T_frmParaSet_M07", Create<T_frmParaSet_M07>},
      {"T_frmParaSet_M19", Create<T_frmParaSet_M19>},
  };
  return forms;
}

const BlockParaFormEntry* FindBlockParaForm(std::string_view name) {
  // A name without the prefix is compared with each entry's name after the prefix, so "M02" finds
  // "T_frmParaSet_M02"; an empty name matches no entry and gives null.
  if (name.substr(0, kClassPrefix.size()) != kClassPrefix) {
    for (const BlockParaFormEntry& entry : BlockParaForms()) {
      if (entry.name.substr(kClassPrefix.size()) == name) return &entry;
    }
    return nullptr;
  }
  for (const BlockParaFormEntry& entry : BlockParaForms()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void RegisterBlockParaForms(FormOpeners& forms) {
  for (const BlockParaFormEntry& entry : BlockParaForms()) {
    // Assignment by name, so a later registration under the same name replaces an earlier one,
    // including any made by RegisterNamedParaForms below.
    forms[std::string(entry.name)] = [create = entry.create](QWidget* parent) {
      std::unique_ptr<TBlockParaForm> form = create(CurrentModelContext(), DeviceBlockExchange(), parent);
      form->exec();
    };
  }
  forms["T_frmParaSet_M14"] = [](QWidget* parent) { T_frmParaSet_M14 form(CurrentModelContext(), DeviceNumberedKeyExchange(), parent); form.exec(); };
  forms["T_frmParaSet_M01P"] = [](QWidget* parent) { T_frmParaSet_M01P form(CurrentModelContext(), DeviceNumberedKeyExchange(), parent); form.exec(); };
  RegisterNamedParaForms(forms);
}

}  // namespace tarq
