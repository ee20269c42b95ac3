#include "ParaFormRegistry.h"

#include "FormParaSet_M01.h"
#include "FormParaSet_M02.h"
#include "FormParaSet_M13.h"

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
}

}  // namespace tarq
