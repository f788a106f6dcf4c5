// Every header of the core, for kernels that embed it, tools and tests.
#pragma once

#include "compositor/compose.h"
#include "compositor/zone.h"
#include "core/object/object.h"
#include "core/overlay.h"
#include "core/system.h"
#include "draw/blend.h"
#include "draw/blur.h"
#include "draw/text.h"
#include "draw/tga.h"
#include "input/input.h"
#include "interface/element.h"
#include "interface/interface.h"
#include "interface/json.h"
#include "kernel/kernel_interface.h"
#include "service/hooks.h"
#include "taskbar/taskbar.h"
