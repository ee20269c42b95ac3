/*
 * Maps the named printer parameters onto the form's controls, kept as plain data: combos with
 * items and a selection, edit texts, and radio indexes, all keyed by control name. ApplyNamedReply
 * puts one reply into the controls and notes, and NamedValueOf and NamedWireValue turn a control
 * back into the value to send. NamedBaselineOf records what the controls give after reading, and
 * PlanNamedWrites compares the current controls with that baseline to choose what to write.
 * InitialNamedControls builds the controls before any reading, and the two choice handlers keep
 * dependent controls in step.
 */
#include "params/NamedFields.h"

#include <array>

#include "core/TextFile.h"
#include "params/BlockField.h"
#include "params/FieldRules.h"

namespace tarq {

namespace {

std::string Selected(const NamedControls& controls, std::string_view name) {
  const auto combo = controls.combos.find(name);
  if (combo == controls.combos.end()) return {};
  const ComboItems& items = combo->second;
  // A missing combo, or a selection outside the items, gives empty text rather than an item.
  if (items.selected < 0 || items.selected >= static_cast<int>(items.items.size())) return {};
  return items.items[static_cast<std::size_t>(items.selected)];
}

int SelectedIndex(const NamedControls& controls, std::string_view name) {
  const auto combo = controls.combos.find(name);
  // -1 stands for a missing combo as well as for no selection.
  return combo == controls.combos.end() ? -1 : combo->second.selected;
}

std::string EditText(const NamedControls& controls, const std::string& name) {
  const auto edit = controls.edits.find(name);
  return edit == controls.edits.end() ? std::string() : edit->second;
}

ComboItems& Combo(NamedControls& controls, std::string_view name) {
  // Indexing creates an empty combo when the name is absent, so callers can assign or select
  // without checking.
  return controls.combos[std::string(name)];
}

void SetDensityRange(NamedControls& controls, int maximum, int selected) {
  // The whole combo is replaced, so any earlier density selection is lost.
  ComboItems density;
  FillNumberList(density, maximum);
  density.selected = selected;
  Combo(controls, "cmbDensity") = density;
}

void ShowCodePages(NamedControls& controls, CodePageListKind kind) {
  ComboItems pages;
  FillCodePages(pages, kind);
  Combo(controls, "cmbCodepage") = pages;
}

}  // namespace

const std::vector<NamedField>& NamedFieldTable() {
  using K = NamedControlKind;
  // Built once, on first use. Entries of kind None have no control and their replies go only to
  // the notes. An Address entry stands for four edits named by the control plus 1 to 4.
  static const std::vector<NamedField> kFields = {
      {"version", K::None, "", ""},
      {"ppl", K::Combo, "cmbProtocol", "Protocol"},
      {"bt_mac", K::None, "", ""},
      {"bt_name", K::Edit, "txtBTName", "BTName"},
      {"bt_pwd", K::Edit, "txtBTPWD", "BTPWD"},
      {"media_power_up", K::Radio, "gpbAutoPosition", "AutoPosition"},
      {"sw_ribbon", K::Radio, "gpbPrintType", "PrintType"},
      {"reprint_after_error", K::Radio, "gpbReprintWhenError", "ReprintWhenError"},
      {"sensor_select", K::Radio, "RadioGroup1", "SensorSelect"},
      {kCoverVariable, K::Radio, "g5", "CoverPosition"},
      {"media_sensor", K::Combo, "cmbJudgePaperMode", "JudgePaperMode"},
      {"density", K::Combo, "cmbDensity", "Density"},
      {"heat_adj", K::Combo, "cmbHeatAdj", "HeatAdj"},
      {"speed", K::Combo, "cmbPrintSpeed", "PrintSpeed"},
      {"print_mode", K::Combo, "cmbPrintMode", "PrintMode"},
      {"tear_off", K::Edit, "txtTearOff", "TearOff"},
      {"code_page", K::Combo, "cmbCodepage", "Codepage"},
      {"eth_dhcp", K::Combo, "cmbDHCP", "DHCP"},
      {"eth_ip", K::Address, "txtIP", "IP"},
      {"eth_mask", K::Address, "txtSubnet", "Subnet"},
      {"eth_gateway", K::Address, "txtGateway", "Gateway"},
      {"com_baud", K::Combo, "cmbBaudrate", "BaudRate"},
      {"com_wordlength", K::Combo, "cmbDataBits", "DataBits"},
      {"com_stopbits", K::Combo, "cmbStopBits", "StopBits"},
      {"com_parity", K::Combo, "cmbParity", "Parity"},
      {"stickers_times", K::Combo, "cmbReleasePaper", "ReleasePaper"},
  };
  return kFields;
}

const NamedField* FindNamedField(std::string_view entry) {
  for (const NamedField& field : NamedFieldTable()) {
    if (field.entry == entry) return &field;
  }
  return nullptr;
}

void ApplyNamedReply(NamedForm form, const ModelContext& context,
                     const std::vector<std::string>& releaseList, std::string_view entry,
                     const std::string& reply, NamedReadNotes& notes, NamedControls& controls) {
  const NamedField* field = FindNamedField(entry);
  if (entry == "ppl") {
    // "ppl" is read twice. The first reply only sets the density range, with item 0 selected. The
    // second is normalised and selects the protocol, then loads the code-page list that matches
    // the selected protocol text; that text may differ from the reply when no item matched.
    if (++notes.pplReads == 1) {
      // The first protocol read chooses the density range.
      SetDensityRange(controls, DensityMaximumForReply(form, reply), 0);
      return;
    }
    notes.protocolReply = NormalisedProtocolReply(form, reply, context);
    SelectItemByText(Combo(controls, "cmbProtocol"), notes.protocolReply);
    ShowCodePages(controls, CodePageListForProtocolText(form, Selected(controls, "cmbProtocol")));
  } else if (entry == "version") {
    notes.coverName = CoverPositionName(reply);
  } else if (entry == "bt_mac") {
    notes.btMac = reply;
  } else if (entry == "bt_name") {
    controls.edits["txtBTName"] = ShownBluetoothName(reply);
  } else if (entry == "bt_pwd") {
    controls.edits["txtBTPWD"] = reply;
  } else if (const TwoChoiceParam* choice = FindTwoChoice(entry)) {
    const auto radio = controls.radios.find(field ? field->control : std::string_view());
    if (radio != controls.radios.end()) radio->second = TwoChoiceIndex(*choice, reply);
  } else if (entry == "media_sensor") {
    SelectByWord(Combo(controls, "cmbJudgePaperMode"), MediaWords(), reply);
  } else if (entry == "print_mode") {
    SelectByWord(Combo(controls, "cmbPrintMode"), FinishingWords(), reply);
  } else if (entry == "eth_dhcp") {
    SelectByWord(Combo(controls, "cmbDHCP"), SwitchWords(), reply);
  } else if (field && field->kind == NamedControlKind::Address) {
    // A reply that does not split into four octets leaves the address edits as they were.
    if (const auto octets = SplitAddressReply(reply)) {
      for (int i = 0; i < 4; ++i) {
        controls.edits[std::string(field->control) + std::to_string(i + 1)] = (*octets)[static_cast<std::size_t>(i)];
      }
    }
  } else if (entry == "code_page") {
    notes.readCodePage = reply;
    SelectCodePageByCode(Combo(controls, "cmbCodepage"), reply);
  } else if (entry == "tear_off") {
    controls.edits["txtTearOff"] = reply;
  } else if (entry == "stickers_times") {
    if (reply.empty()) {
      notes.releaseEmpty = true;
      return;
    }
    const std::string_view trimmed = TrimBlanks(reply);
    int number = -1;
    for (char c : trimmed) {
      // Only digits are taken after trimming; a value past 100000 or any other character gives up,
      // and blank text keeps number at -1. Example: " 12 " gives 12 and selects the item of entry
      // "12=12".
      if (c < '0' || c > '9' || number > 100000) {
        number = -1;
        break;
      }
      number = (number < 0 ? 0 : number * 10) + (c - '0');
    }
    if (number < 0) return;  // not a number: the combo stays as it is
    ComboItems& combo = Combo(controls, "cmbReleasePaper");
    SelectReleasePaper(combo, releaseList, number);
    // Records the selection afterwards, which is still the earlier selection when the number is
    // not listed.
    notes.releaseReadIndex = combo.selected;
  } else if (field && field->kind == NamedControlKind::Combo) {
    // The remaining combos, such as density, speed, heat adjustment and the serial settings, are
    // matched by item text.
    SelectItemByText(Combo(controls, field->control), reply);
  }
}

std::optional<std::string> NamedValueOf(const NamedControls& controls,
                                        const std::vector<std::string>& releaseList,
                                        std::string_view entry) {
  // Reverses ApplyNamedReply for one entry; nullopt means there is no value to send.
  const NamedField* field = FindNamedField(entry);
  if (entry == "ppl") return ProtocolValue(Selected(controls, "cmbProtocol"));
  if (entry == "bt_name") return EditText(controls, "txtBTName");
  if (entry == "bt_pwd") return EditText(controls, "txtBTPWD");
  if (const TwoChoiceParam* choice = FindTwoChoice(entry)) {
    const auto radio = controls.radios.find(field ? field->control : std::string_view());
    if (radio == controls.radios.end()) return std::nullopt;
    return TwoChoiceValue(*choice, radio->second);
  }
  if (entry == "media_sensor") return WordAt(MediaWords(), SelectedIndex(controls, "cmbJudgePaperMode"));
  if (entry == "print_mode") return WordAt(FinishingWords(), SelectedIndex(controls, "cmbPrintMode"));
  // DHCP gives the shown text "ON" or "OFF"; NamedWireValue lowercases it.
  if (entry == "eth_dhcp") return Selected(controls, "cmbDHCP");
  if (field && field->kind == NamedControlKind::Address) {
    // The address edits count only while the DHCP selection enables them; otherwise nothing is
    // sent for the address.
    if (!NamedAddressEditsEnabled(SelectedIndex(controls, "cmbDHCP"))) return std::nullopt;
    std::array<std::string, 4> octets;
    for (int i = 0; i < 4; ++i) {
      octets[static_cast<std::size_t>(i)] = EditText(controls, std::string(field->control) + std::to_string(i + 1));
    }
    return AddressValue(octets);
  }
  if (entry == "code_page") return AsciiLower(CodePageCode(Selected(controls, "cmbCodepage")));
  if (entry == "tear_off") return EditText(controls, "txtTearOff");
  if (entry == "stickers_times") {
    const auto number = ReleasePaperNumber(releaseList, Selected(controls, "cmbReleasePaper"));
    // No selection, or a selection that names no list entry, gives nothing to send.
    if (!number) return std::nullopt;
    return std::to_string(*number);
  }
  if (field == nullptr || field->kind != NamedControlKind::Combo) return std::nullopt;
  // A combo with no selection gives nothing rather than empty text.
  if (SelectedIndex(controls, field->control) < 0) return std::nullopt;
  const auto combo = controls.combos.find(field->control);
  if (combo == controls.combos.end()) return std::nullopt;
  return Selected(controls, field->control);
}

std::optional<std::string> NamedWireValue(const NamedControls& controls,
                                          const std::vector<std::string>& releaseList,
                                          std::string_view entry) {
  std::optional<std::string> value = NamedValueOf(controls, releaseList, entry);
  // Every entry except the Bluetooth name is compared in lower case, so "NONE" becomes "none".
  if (!value || entry == "bt_name") return value;
  return AsciiLower(*value);
}

}  // namespace tarq

namespace tarq {

NamedBaseline NamedBaselineOf(NamedForm form, const std::map<std::string, std::string, std::less<>>& replies,
                              const NamedControls& controls,
                              const std::vector<std::string>& releaseList,
                              const std::string& coverName) {
  // Values are taken from the controls as they stand at the call. Entries missing from replies get
  // no baseline, and PlanNamedWrites skips them.
  NamedBaseline baseline;
  baseline.replies = replies;
  for (std::string_view entry : NamedWriteOrder(form)) {
    const auto read = replies.find(entry);
    if (read == replies.end()) continue;  // not read for this model
    const std::string& reply = read->second;
    const std::optional<std::string> value = NamedWireValue(controls, releaseList, entry);
    // What writing the shown value gives back: the name the printer announces with its
    // address' end is shown and written without it.
    const std::string expected = entry == "bt_name" ? ShownBluetoothName(reply) : reply;
    // writesBack is true only when writing the shown value gives the printer exactly the reply it
    // reported, and an empty reply never counts. Example: the reply "9600" read into the baud
    // combo gives "9600" back and is written back; a reply that matched no item is not.
    const bool back = !reply.empty() && value && *value == expected;
    baseline.readValues[std::string(entry)] = value;
    baseline.writesBack[std::string(entry)] = back;
    bool shown = back;
    const NamedField* field = FindNamedField(entry);
    if (field && field->kind == NamedControlKind::Address) {
      // An address is shown when the reply filled the edits; it is written with a dot after
      // each octet, so one the printer holds without that form is shown but not written back.
      shown = SplitAddressReply(reply).has_value();
    }
    // Entries whose reply was not shown are listed, the cover variable under its real name.
    if (!shown) baseline.unread.push_back(entry == kCoverVariable ? coverName : std::string(entry));
  }
  return baseline;
}

bool NamedChangedSinceReading(const NamedBaseline& baseline, const NamedControls& controls,
                              const std::vector<std::string>& releaseList, std::string_view entry) {
  const auto read = baseline.readValues.find(entry);
  const std::optional<std::string> before =
      read == baseline.readValues.end() ? std::nullopt : read->second;
  // An entry with no baseline counts as changed as soon as it has a value.
  return NamedWireValue(controls, releaseList, entry) != before;
}

std::vector<NamedPlannedWrite> PlanNamedWrites(NamedForm form, const NamedBaseline& baseline,
                                               const NamedControls& controls,
                                               const std::vector<std::string>& releaseList,
                                               const std::string& coverName,
                                               const std::function<bool(std::string_view)>& taken) {
  std::vector<NamedPlannedWrite> writes;
  for (std::string_view entry : NamedWriteOrder(form)) {
    // Skips entries left out for the model, entries never read, and controls with nothing to send.
    if (taken && !taken(entry)) continue;
    if (baseline.readValues.find(entry) == baseline.readValues.end()) continue;  // never read
    const std::optional<std::string> value = NamedValueOf(controls, releaseList, entry);
    if (!value) continue;
    if (!NamedChangedSinceReading(baseline, controls, releaseList, entry)) {
      // Untouched: written only when that gives the printer back exactly what it reported.
      const auto back = baseline.writesBack.find(entry);
      if (back == baseline.writesBack.end() || !back->second) continue;
    }
    const std::string name = entry == kCoverVariable ? coverName : std::string(entry);
    // The planned value is the shown value; lowercasing is left to the write's flag, which is off
    // only for the Bluetooth name.
    writes.push_back({std::string(entry), name, *value, entry != "bt_name"});
  }
  return writes;
}

NamedControls InitialNamedControls(NamedForm form, const ModelContext& context,
                                   const std::vector<std::string>& releaseList,
                                   const std::function<std::string(std::string_view)>& text) {
  NamedControls controls;
  // Each fixed combo starts on its first item, or with no selection when its list is empty.
  const auto fixed = [&controls](const char* name, std::vector<std::string> items) {
    ComboItems combo;
    combo.items = std::move(items);
    combo.selected = combo.items.empty() ? -1 : 0;
    controls.combos[name] = combo;
  };
  fixed("cmbJudgePaperMode", {text("_PaperType_Label"), text("_PaperType_BlackMark"), text("_PaperType_Receipt")});
  std::vector<std::string> heat;
  // -50 to 50 in steps of 5 gives 21 items.
  for (int v = -50; v <= 50; v += 5) heat.push_back(std::to_string(v));
  fixed("cmbHeatAdj", heat);
  fixed("cmbPrintMode", {text("FormParaSet_M08_cmbPrintMode_Item1"), text("FormParaSet_M08_cmbPrintMode_Item2"),
                         text("FormParaSet_M08_cmbPrintMode_Item3")});
  fixed("cmbDHCP", {"ON", "OFF"});
  fixed("cmbBaudrate", {"9600", "19200", "38400", "57600", "115200"});
  fixed("cmbDataBits", {"7", "8"});
  fixed("cmbStopBits", {"1", "2"});
  fixed("cmbParity", {"NONE", "ODD", "EVEN"});
  // The release-paper combo holds the value texts of the list, not the numbers.
  fixed("cmbReleasePaper", NameValueTexts(releaseList));
  ComboItems speeds;
  FillSpeedList(speeds, context.baseName, context);
  controls.combos["cmbPrintSpeed"] = speeds;
  fixed("cmbProtocol", NamedProtocolItems(form, context));
  // Before any reply, the density range is 15 and the Tsc code-page list is shown; the first "ppl"
  // reply replaces the range.
  SetDensityRange(controls, 15, 0);
  ShowCodePages(controls, CodePageListKind::Tsc);
  for (const NamedField& field : NamedFieldTable()) {
    if (field.kind == NamedControlKind::Edit) controls.edits[std::string(field.control)] = "";
    if (field.kind == NamedControlKind::Address) {
      for (int i = 1; i <= 4; ++i) controls.edits[std::string(field.control) + std::to_string(i)] = "";
    }
    // Edits start empty and radios start at 0. M09 gets no "sw_ribbon" radio, so reading leaves
    // that entry alone and it yields no value.
    if (field.kind == NamedControlKind::Radio && !(form == NamedForm::M09 && field.entry == "sw_ribbon")) {
      controls.radios[std::string(field.control)] = 0;
    }
  }
  return controls;
}

}  // namespace tarq

namespace tarq {

void ApplyNamedProtocolChoice(NamedForm form, int index, const NamedReadNotes& notes,
                              NamedControls& controls) {
  controls.combos["cmbProtocol"].selected = index;
  // Both the density range and the code-page list are rebuilt for the chosen protocol, which
  // discards their selections.
  const ProtocolChange change = ProtocolChangeFor(form, index);
  SetDensityRange(controls, change.densityMaximum, change.densitySelected);
  ShowCodePages(controls, change.codePages);
  // This must follow ShowCodePages, which replaced the code-page combo.
  if (ProtocolReplyNamesList(notes.protocolReply, change.codePages)) {
    // The printer's own protocol again: its code page as read.
    SelectCodePageByCode(Combo(controls, "cmbCodepage"), notes.readCodePage);
  }
}

void ApplyNamedPaperTypeChoice(int index, NamedControls& controls) {
  controls.combos["cmbJudgePaperMode"].selected = index;
  const auto sensor = controls.radios.find("RadioGroup1");
  // The sensor radio follows the paper type only where the controls have it.
  if (sensor != controls.radios.end()) sensor->second = SensorItemForPaperType(index);
}

}  // namespace tarq
