// ObjectLaunch: a menu launch entry; plain data.
#include "instlnch.h"

ObjectLaunch::ObjectLaunch()
    : Class(0), flags(0), menuitem(0), hbitmap(nullptr), AppId(0), next(nullptr) {}

ObjectLaunch::~ObjectLaunch() = default;
