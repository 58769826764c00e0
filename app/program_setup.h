#pragma once
// What the toolkit is told about this program when it starts: its title, its
// fonts and the designed pictures to decode ahead.
#include "ui/toolkit/application.h"

toolkit::ApplicationSetup ProgramSetup();
