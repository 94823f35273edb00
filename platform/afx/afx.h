// The application-framework classes used throughout the system.
#pragma once

#include "platform/afx/coll_list.h"
#include "platform/afx/coll_map.h"
#include "platform/afx/cstring.h"
#include "platform/afx/extension.h"
#include "platform/afx/file.h"
#include "platform/afx/object.h"
#include "platform/afx/position.h"
#include "platform/afx/stdio_file.h"
#include "platform/afx/trace.h"
