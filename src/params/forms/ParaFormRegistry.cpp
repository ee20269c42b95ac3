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

template <class Form>
void Add(FormOpeners& forms, const char* name) {
  forms[name] = [](QWidget* parent) {
    Form form(CurrentModelContext(), DeviceBlockExchange(), parent);
    form.exec();
  };
}

}  // namespace

void RegisterBlockParaForms(FormOpeners& forms) {
  Add<T_frmParaSet_M01>(forms, "T_frmParaSet_M01");
  Add<T_frmParaSet_M01_Deruvuz>(forms, "T_frmParaSet_M01_Deruvuz");
  Add<T_frmParaSet_M13>(forms, "T_frmParaSet_M13");
  Add<T_frmParaSet_M02>(forms, "T_frmParaSet_M02");
  Add<T_frmParaSet_M02_Deruvuz>(forms, "T_frmParaSet_M02_Deruvuz");
  Add<T_frmParaSet_M02_M03>(forms, "T_frmParaSet_M02_M03");
  Add<T_frmParaSet_M05>(forms, "T_frmParaSet_M05");
  Add<T_frmParaSet_M05_Deruvuz>(forms, "T_frmParaSet_M05_Deruvuz");
  Add<T_frmParaSet_M06>(forms, "T_frmParaSet_M06");
  Add<T_frmParaSet_M15>(forms, "T_frmParaSet_M15");
  Add<T_frmParaSet_M16>(forms, "T_frmParaSet_M16");
  Add<T_frmParaSet_M17>(forms, "T_frmParaSet_M17");
  Add<T_frmParaSet_M18>(forms, "T_frmParaSet_M18");
  Add<T_frmParaSet_M20>(forms, "T_frmParaSet_M20");
  Add<T_frmParaSet_M21>(forms, "T_frmParaSet_M21");
  Add<T_frmParaSet_M22>(forms, "T_frmParaSet_M22");
  Add<T_frmParaSet_M07>(forms, "T_frmParaSet_M07");
  Add<T_frmParaSet_M19>(forms, "T_frmParaSet_M19");
  forms["T_frmParaSet_M14"] = [](QWidget* parent) { T_frmParaSet_M14 form(CurrentModelContext(), DeviceNumberedKeyExchange(), parent); form.exec(); };
  forms["T_frmParaSet_M01P"] = [](QWidget* parent) { T_frmParaSet_M01P form(CurrentModelContext(), DeviceNumberedKeyExchange(), parent); form.exec(); };
  RegisterNamedParaForms(forms);
}

}  // namespace tarq
