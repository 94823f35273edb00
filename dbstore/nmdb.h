// The console database layer: include this one header.
#pragma once

#include "dbstore/default_db.h"
#include "dbstore/nmdb_buffers.h"
#include "dbstore/nmdb_error.h"
#include "dbstore/nmdb_handle.h"
#include "dbstore/nmdb_obj.h"
#include "dbstore/nmdb_setup.h"
#include "dbstore/nmdb_status.h"
#include "dbstore/nmdb_tables.h"
#include "dbstore/subtype_loader.h"
