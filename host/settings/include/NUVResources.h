// Where the host finds its shipped resources and the user's settings. Each call looks at the
// environment again, so a change of the variables takes effect at the next call.
#pragma once

#include "NUVString.h"

// The resources folder (message catalogs in msg/, resource catalogs in rsc/, system settings in
// settings/): the folder named by "NUV_RESOURCES" when it is set and not empty; otherwise the first
// existing of ../resources and ../share/nuvreview/resources next to the running executable.
// Empty when none is found.
NUVString NUVGetResourcesFolder();

// The user's settings folder: "NUV_SETTINGS_DIR" when set and not empty; otherwise
// $XDG_CONFIG_HOME/nuvreview when XDG_CONFIG_HOME is an absolute path; otherwise
// $HOME/.config/nuvreview (the home folder of the user's account when HOME is not set).
// Empty when none can be derived. The folder need not exist yet.
NUVString NUVGetUserSettingsFolder();

// The system settings folder, read by NUVSysSettingRepository under the user's values:
// "NUV_SYS_SETTINGS_DIR" when set and not empty, otherwise the resources folder's settings/.
// Empty when neither is known.
NUVString NUVGetSystemSettingsFolder();
