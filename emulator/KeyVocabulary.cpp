/*
 * Holds the fixed table of key words the emulated printer accepts in getval, setval and do
 * commands, and answers whether a given word is in it. The table is a compile-time array of string
 * views, so lookups allocate nothing and there is no state to set up or lock. Keys must be given
 * bare and spelled exactly as in the table; nothing maps a near spelling to a stored one.
 */
#include "emulator/KeyVocabulary.h"

#include <algorithm>
#include <array>

namespace tarq::emu {

// Every key the printer understands in getval, setval and do commands, in the firmware's table
// order, followed by the few keys used only with do or setval.
static constexpr std::array<std::string_view, 168> kKeys = {
    "calibrate_sensor", "paper_learn", "factory_default", "reset_printer", "print_test_page",
    "configguration_page", "tph_test_page", "dump_text", "dfu", "update_firmware", "graph_sensor",
    "download", "delete", "print", "font_download_quick", "wifi_default", "wifi_read_params",
    "wifi_update_params", "wifi_scan", "reset_wifi", "bt_para_reset", "rfid_print",
    "rfid_calibrate", "enter_ota", "wifi_enter_ota", "com_baud", "com_flow", "com_wordlength",
    "com_stopbits", "com_parity", "bt_baud", "bt_name", "bt_pwd", "bt_mac", "eth_dhcp", "eth_ip",
    "eth_mask", "eth_gateway", "eth_mac", "wlan_ssid", "wlan_encry", "wlan_key", "wlan_dhcp",
    "wlan_ip", "wlan_mask", "wlan_gateway", "wlan_mac", "dpi", "dpl", "heat_adj", "density",
    "speed", "sw_ribbon", "sw_cutter", "sw_peeloff", "pwm", "dis_of_tearoff", "dis_of_thermal",
    "year", "month", "date", "hour", "minute", "second", "lcd_language", "lcd_pwd", "darkness",
    "print_speed", "label_width", "control_codes", "column_offset", "row_offset", "control_prefix",
    "format_prefix", "delimiter_char", "label_top", "letf_position", "print_width", "ppl", "unit",
    "media_sensor", "paper_width", "paper_height", "reference_x", "reference_y", "offset",
    "shift_x", "shift_y", "code_page", "country_code", "max_length", "print_mode", "version",
    "serial_no", "mileage_reset", "mileage", "cutter_cnt_reset", "cutter_cnt", "cut_piece",
    "direction", "mirron", "reprint_after_error", "media_power_up", "head_close", "tear_off",
    "printer_status", "front_ad", "print_method", "sensor_select", "heat_sw", "speed_sw",
    "top_of_form_backup", "calibration_paper_len", "calibration_gap_len", "fonts",
    "userfont_download", "bitmaps", "labels", "autoform", "autoform_switch", "use_capacity",
    "remain_capacity", "use_capacity_ram", "remain_capacity_ram", "lcd_logo_capacity",
    "lcd_mcu_ver", "lcd_osd_ver", "platenin_locat", "platenin_enter_pause", "font_language",
    "wifi_version", "wifi_mac", "wifi_mode", "wifi_port", "wifi_name", "wifi_password", "wifi_dhcp",
    "wifi_ip", "wifi_ap_channel", "wifi_sta_name", "wifi_sta_password", "wifi_sta_ip",
    "wifi_sta_auth", "wifi_sta_encry", "wifi_wep_keyid", "wifi_ap_name", "wifi_ap_ip",
    "wifi_ap_auth", "wifi_ap_password", "arabic_mode", "factory_produce_time", "pack_length",
    "pic_start_pos", "rfid_wr", "rfid_power_level", "rfid_rssi_level", "rfid_version",
    "update_method", "printer_version", "manu_id", "max_speed", "min_speed", "stickers_times",
    "save_param_zone", "unlock_para", "ota", "scan_trigger", "viet_mode",
};

bool IsKnownKey(std::string_view key) {
  // A linear, case-sensitive comparison over the whole table with no trimming or case folding, so
  // "ppl" is known while "PPL" or " ppl" is not.
  return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
}

// Returns the size fixed in the array's declaration.
size_t KnownKeyCount() { return kKeys.size(); }

}  // namespace tarq::emu
