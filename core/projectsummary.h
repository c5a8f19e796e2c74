#pragma once

#include <QString>

// Main values of G_Project as ";"-separated lines framed by "<Parameters>"
// and "</Parameters>", every line ended by CR LF.
QString getParametersSummary();
