// The model-dependent rules of the block forms that need no window: which optional fields a form
// shows for the selected model, when the address edits and reprint groups are enabled, the name
// the speed list is built for, and the Bluetooth PIN check.
#pragma once

#include <string>
#include <string_view>

#include "params/BlockForms.h"
#include "params/ParamVocabulary.h"

namespace tarq {

// The condition function of a form for the model (see the kWhen… conditions of BlockForms.h):
// Bluetooth — M13: catalog "M13WithBT" or listed name in M13BluetoothModels; M17, M22:
// "M13WithBT"; M19: "M19_ParameterSetting_WithBT". M13 rows — the listed name is not in
// M13NoCodePageModels / M13NoReprintModels / M13NoReprintNoticeModels. ProtocolFeature —
// permission "0142030002".
FieldCondition BlockFormConditions(std::string_view form, const ModelContext& context);

// Model in the catalog list "OnlyChinese" (name + "," form).
bool IsOnlyChineseModel(const ModelContext& context);
// M05: print method group disabled for a model named exactly in M05FixedPrintMethodModels.
bool IsPrintMethodFixed(const ModelContext& context);
// M15: language group disabled when the base name + "," occurs in M15NoLanguageModels.
bool IsLanguageDisabledM15(const ModelContext& context);
// M19: protocol combo enabled for models in "M19_ParameterSetting_WithProtocol".
bool IsProtocolEnabledM19(const ModelContext& context);
// M13: the speed list is built for the listed name when it is in M13SpeedByListedNameModels,
// else for the base name.
std::string M13SpeedListModel(const ModelContext& context);
// M13: the two reprint groups are enabled when the detection mode item is not 0 and the model is
// not in the catalog list "ReprintDisenable".
bool M13ReprintGroupsEnabled(const ModelContext& context, int detectModeIndex);
// The twelve address edits: enabled for "static" — item 0 of cmbDHCP in M02, M02_Deruvuz and
// M06, item 1 ("OFF") in M05 and M05_Deruvuz.
bool AddressEditsEnabled(std::string_view form, int dhcpIndex);
// The PIN check of M17 and M19 (capable models): exactly four characters after trimming.
bool BluetoothPinLengthValid(std::string_view pin);

}  // namespace tarq
