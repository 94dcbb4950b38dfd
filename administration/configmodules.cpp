#include "administration/adminmodules.h"

void InstallConfigModules() {}
