#pragma once
// Assigns the entry points of the penalty payments (models 0 and 1) in foundation/shell/modules.h.
void InstallPenaltyModules();
