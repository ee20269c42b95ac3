/*
 * Resolves the captions of the parameter forms. A key is looked up in the language file first, and
 * an empty result there counts as missing. The caption then falls back to the built-in default
 * table, and after that to the key itself. Two helpers shape texts for use elsewhere: one strips a
 * caption's trailing colons and surrounding blanks so it can be named inside a sentence, and the
 * other fills a form's short name into a busy line.
 */
#include "params/forms/ParaFormTexts.h"

#include <utility>

#include "core/Settings.h"

namespace tarq {

namespace {

// Default captions of the labels, groups and items the block forms look up.
constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {
    {"FormParaSet_M01_lblBaudRate", "波特率："},
    {"FormParaSet_M01_lblCodepage", "Codepage："},
    {"FormParaSet_M01_lblDensity", "打印浓度："},
    {"FormParaSet_M01_lblBuzzerSound", "蜂鸣器音量："},
    {"FormParaSet_M01_lblBackLight", "背光亮度："},
    {"FormParaSet_M01_lblSenserLoaction", "定位侦测："},
    {"FormParaSet_M01_cmbSenserLoaction_Item1", "边穿透侦测"},
    {"FormParaSet_M01_cmbSenserLoaction_Item2", "居中穿透侦测"},
    {"FormParaSet_M01_lblPrintToStop", "打印停止定位："},
    {"FormParaSet_M01_lblVOrigin", "垂直起始位置："},
    {"FormParaSet_M01_lblHOrigin", "水平起始位置："},
    {"FormParaSet_M01_lblStopPrint1", "Anti-adhesive paper time:"},
    {"FormParaSet_M01_lblStopPrint2", "(0-255) mins"},
    {"FormParaSet_M01_gpbReprintWhenError", "出错时重打"},
    {"FormParaSet_M01_gpbPrintReprint", "是否打印重打提示信息"},
    {"FormParaSet_M01_gpbPowerProtect", "电源保护"},
    {"FormParaSet_M02_lblHeatAdj", "加热表微调："},
    {"FormParaSet_M02_lblPrintSpeed", "打印速度："},
    {"FormParaSet_M02_gpbDensity", "打印浓度(0：最淡)"},
    {"FormParaSet_M02_lblDensity", "打印浓度："},
    {"FormParaSet_M02_gpbPrintType", "打印方式"},
    {"FormParaSet_M02_gpbEthernetSetting", "以太网设置"},
    {"FormParaSet_M02_lblDHCP", "DHCP："},
    {"FormParaSet_M02_cmbDHCP_Item1", "静态IP"},
    {"FormParaSet_M02_cmbDHCP_Item2", "自动分配IP"},
    {"FormParaSet_M02_lblIPAddress", "IP地址："},
    {"FormParaSet_M02_lblSubnet", "子网掩码："},
    {"FormParaSet_M02_lblDefautGateway", "默认网关："},
    {"FormParaSet_M02_gpbReprintWhenError", "出错时重打"},
    {"FormParaSet_M02_gpbSmallLabel", "支持小标签（标签高度 < 20毫米）"},
    {"FormParaSet_M02_gpbAutoPosition", "开机标签自动定位"},
    {"FormParaSet_M02_gpbOther", "其它"},
    {"FormParaSet_M02_lblJudgePaperMode", "判断纸张类型："},
    {"FormParaSet_M02_lblLabelMaxLength", "最大标签长度："},
    {"FormParaSet_M02_lblCodepage", "Codepage："},
    {"FormParaSet_M02_lblStopPrint1", "After stop print"},
    {"FormParaSet_M02_lblStopPrint2", "(0-255) mins"},
    {"FormParaSet_M50_gpbLanguage", "语言设置"},
    {"FormParaSet_M13_lblDetectMode", "纸张类型："},
    {"FormParaSet_M13_cmbDetectMode_Item1", "连续纸"},
    {"FormParaSet_M13_cmbDetectMode_Item2", "间隙标签纸"},
    {"FormParaSet_M13_cmbDetectMode_Item3", "黑标纸"},
    {"FormParaSet_M17_lblBTNameLen", "(<=10个ASCII字符)"},
    {"FormParaSet_M50_lblBTPWDLen", "(4个ASCII字符)"},
    {"FormParaSet_M17_chkSimplePairing", "简单配对"},
    {"FormParaSet_Block_lblKeptAsRead",
     "打印机中以下设置的值本窗口无法原样显示；除非您修改它们，设置时将按读取时的原值写回："},
    {"FormParaSet_M50_gpbCOMPortSet", "串口设置"},
    {"FormParaSet_M50_lblBaudRate", "波特率："},
    {"FormParaSet_M50_lblParity", "校验位："},
    {"FormParaSet_M50_lblStopBits", "停止位："},
    {"FormParaSet_M50_lblInternationalCharacter", "国际字符集："},
    {"FormParaSet_M50_lblCodepage", "Codepage："},
    {"FormParaSet_M50_gpbReprintWhenError", "出错时重打"},
    {"FormParaSet_M50_gpbPrintReprint", "是否打印重打提示信息"},
    {"FormParaSet_M50_lblDensity", "打印浓度："},
    {"FormParaSet_M50_gpbPrintType", "打印方式"},
    {"FormParaSet_M50_gpbEthernetSetting", "以太网设置"},
    {"FormParaSet_M50_lblDHCP", "DHCP："},
    {"FormParaSet_M50_lblIPAddress", "IP地址："},
    {"FormParaSet_M50_lblSubnet", "子网掩码："},
    {"FormParaSet_M50_lblDefautGateway", "默认网关："},
    {"FormParaSet_M50_gpbSmallLabel", "支持小标签（标签高度 < 20毫米）"},
    {"FormParaSet_M50_gpbAutoPosition", "开机标签自动定位"},
    {"FormParaSet_M50_gpbOther", "其它"},
    {"FormParaSet_M50_lblLabelMaxLength", "最大标签长度："},
    {"FormParaSet_M50_lblMarkMaxLength", "最大黑标长度："},
    {"FormParaSet_M50_lblLabelMinLength", "最小标签长度："},
    {"FormParaSet_M50_lblJudgePaperMode", "判断纸张类型："},
    {"FormParaSet_M50_lblStopPrint1", "Anti-adhesive paper time:"},
    {"FormParaSet_M50_lblStopPrint2", "(0-255) mins"},
    {"FormParaSet_M07_gpbCOMPortSet", "串口设置"},
    {"FormParaSet_M07_lblBaudRate", "波特率："},
    {"FormParaSet_M07_gpbLanguage", "语言设置"},
    {"FormParaSet_M07_lblInternationalCharacter", "国际字符集："},
    {"FormParaSet_M07_lblCodepage", "Codepage："},
    {"FormParaSet_M07_lblKero", "字符模式："},
    {"FormParaSet_M07_cmbKero1", "韩语"},
    {"FormParaSet_M07_cmbKero2", "Codepage"},
    {"FormParaSet_M07_gpbPrinterConfig", "打印机设置"},
    {"FormParaSet_M07_lblDensity", "打印浓度："},
    {"FormParaSet_M07_lblJudgePaperMode", "判断纸张类型："},
    {"FormParaSet_M07_lblProtocolType", "协议："},
    {"FormParaSet_M07_lblMarkMaxLength", "最大黑标长度："},
    {"FormParaSet_M07_lblLabelMinLength", "最小标签长度："},
    {"FormParaSet_M07_lblLabelMaxLength", "最大标签长度："},
    {"FormParaSet_M07_lblValleyThresholdRate", "定位的抗干扰幅度："},
    {"FormParaSet_M07_lblVoltageBetweenLabelGap", "缝与标签之间采样到的电压差："},
    {"FormParaSet_M07_gpbAutoPosition", "开机标签自动定位"},
    {"FormParaSet_M07_lblBTNameLen", "(<=9个字符)"},
    {"FormParaSet_M08_lblCodepage", "Codepage："},
    {"FormParaSet_M08_lblProtocol", "指令集："},
    {"FormParaSet_M08_lblPrintMode", "打印模式："},
    {"FormParaSet_M08_cmbPrintMode_Item1", "撕纸"},
    {"FormParaSet_M08_cmbPrintMode_Item2", "剥离"},
    {"FormParaSet_M08_cmbPrintMode_Item3", "裁切"},
    {"FormParaSet_M08_lblTearOff", "打印停止位置："},
    {"FormParaSet_M08_i9", "合盖定位"},
    {"FormParaSet_M08_lblBaudRate", "波特率："},
    {"FormParaSet_M08_lblDataBits", "数据位："},
    {"FormParaSet_M08_lblStopBits", "停止位："},
    {"FormParaSet_M08_lblParity", "校验位："},
    {"FormParaSet_M08_lblBTNameLen", "(<=16个字符)"},
    {"FormParaSet_M09_SST", "侦测方式"},
    {"FormParaSet_M09_SST_1", "反射式"},
    {"FormParaSet_M09_SST_2", "穿透式"},
    {"Lang_All_00210091_11", "x参数设置"},
    {"Lang_All_00210091_12", "x参数设置"},
    {"Lang_All_00210091_14", "x蓝牙参数"},
    {"_PrintType1", "热敏"},
    {"_PrintType2", "碳带"},
    {"_Disable", "禁用"},
    {"_Enable", "启用"},
    // The numbered-key forms (M14, M01P).
    {"Lang_All_00210091_11", "x 参数设置"},
    {"Lang_All_00210129_51", "x蓝牙设置"},
    {"_BTSet", "蓝牙设置"},
    {"Lang_All_00210024_11", "x防粘纸"},
    {"Lang_All_00210218_11", "x 代码页"},
    {"Lang_All_00010002_11", "："},
    {"Lang_All_00210106_13", "切刀位置 撕纸位置："},
    {"Lang_All_00210109_11", "x重打功能开关"},
    {"Lang_All_00210093_11", "x纸张类型"},
    {"Lang_All_00210139_11", "x 黑标高度(学习最小纸长)："},
};

}  // namespace

// A linear scan of the default table in which the first entry with the key wins. A key with no
// entry gives an empty view, which ParaText reads as having no default.
std::string_view ParaDefaultCaption(std::string_view key) {
  for (const auto& [k, text] : kDefaults) {
    if (k == key) return text;
  }
  return {};
}

std::string ParaText(std::string_view key) {
  // An empty lookup result is taken as no text, so a key the language file leaves blank also falls
  // back.
  std::string text = LookupText(key);
  if (!text.empty()) return text;
  const std::string_view fallback = ParaDefaultCaption(key);
  return std::string(fallback.empty() ? key : fallback);
}

// Unlike the one-argument overload, this never consults the default table; the caller's fallback
// takes its place, even when it is empty.
std::string ParaText(std::string_view key, std::string_view fallback) {
  std::string text = LookupText(key);
  return text.empty() ? std::string(fallback) : text;
}

std::string CaptionWithoutColon(std::string_view caption) {
  // Matched as its three UTF-8 bytes, because the caption is handled as a byte string.
  static constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";  // U+FF1A in UTF-8
  static constexpr std::string_view kBlanks = " \t\r\n";
  std::string text(caption);
  // Trailing blanks and colons are removed in turn until neither is at the end. For example, "IP:
  // ：  " becomes "IP: ：", then "IP: ", then "IP:", then "IP".
  for (;;) {
    const std::size_t end = text.find_last_not_of(kBlanks);
    // find_last_not_of gives npos on an empty or all-blank text, and erasing from 0 then leaves it
    // empty, which the size checks below allow.
    text.erase(end == std::string::npos ? 0 : end + 1);
    if (!text.empty() && text.back() == ':') {
      text.pop_back();
    } else if (text.size() >= kFullWidthColon.size() &&
               text.compare(text.size() - kFullWidthColon.size(), kFullWidthColon.size(),
                            kFullWidthColon) == 0) {
      // Removes all three bytes at once; the size check above keeps the compare inside the text,
      // so a caption shorter than the colon is never misread.
      text.erase(text.size() - kFullWidthColon.size());
    } else {
      break;
    }
  }
  // Leading blanks are removed only once, after the loop; a caption made only of blanks and colons
  // ends as an empty string.
  const std::size_t begin = text.find_first_not_of(kBlanks);
  return begin == std::string::npos ? std::string() : text.substr(begin);
}

// Example: a language text "Reading {0}" with the form name "T_frmParaSet_M08" gives "Reading
// M08".
std::string ParaBusyText(std::string_view key, std::string_view formName) {
  constexpr std::string_view kPrefix = "T_frmParaSet_";
  // A name without the prefix is used as it stands.
  if (formName.substr(0, kPrefix.size()) == kPrefix) formName.remove_prefix(kPrefix.size());
  // No default caption is consulted here, so when LookupText returns empty the busy line is empty.
  std::string text = LookupText(key);
  const std::size_t at = text.find("{0}");
  // Only the first "{0}" is replaced; any later one stays in the text, and a text without it is
  // returned unchanged.
  if (at != std::string::npos) text.replace(at, 3, formName);
  return text;
}

}  // namespace tarq
