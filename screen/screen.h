// Everything the routines use of the console screen and keyboard.
#pragma once

#include "screen/colors.h"
#include "screen/console_setup.h"
#include "screen/display_batch.h"
#include "screen/frames.h"
#include "screen/key_codes.h"
#include "screen/keyboard.h"
#include "screen/position.h"
#include "screen/regions.h"
#include "screen/set.h"
#include "screen/text_output.h"
