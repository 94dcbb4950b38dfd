/*
 * Defines the menu entry points, each built from its menu caption and left unassigned until its
 * installer replaces it, such as InstallConfigModules for the first six.
 */
#include "administration/adminmodules.h"

namespace admin::modules {

Routine ShowEnterpriseRegistration{"Регистрация на предприятие"};
Routine PkoSet{"ПКО-Set"};
Routine ShowLicenceSettings{"Настройка"};
Routine ShowRemoteOffices{"Отдалечени офиси"};
Routine ShowPenaltyKinds{"Настройка на глоби,санкции..."};
Routine ShowProvisionSettings{"Настройка за провизиране на вземания"};
Routine ShowBackup{"Архив на базата"};
Routine ShowRestore{"Деархивиране на базата"};
Routine ShowScriptRunner{"Реструктуриране на базата"};

}  // namespace admin::modules
