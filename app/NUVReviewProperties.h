// The journal's properties line: the host's Properties on an object opens its property page.
#pragma once

#include <string>

class NUVBaseUnknown;
class NUVPropertyDialog;

// Opens dialog (shown) on object with the section plane's page. 0 done, 1 no page for it.
int NUVOpenJournalProperties(NUVPropertyDialog* dialog, NUVBaseUnknown* object, std::string& why);
