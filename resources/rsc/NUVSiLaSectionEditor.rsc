# Icons of the section editor's objects: tree icons of planes by update and freeze state.
# Format: Key = "value" (see host/settings/include/NUVRscCatalog.h).

SECTIONPLANE.IconName = "I_SectionPlane"
SECTIONPLANE.IconNameNotUpToDate = "I_SectionPlaneNotUpToDate"
SECTIONPLANE.IconNameFreezed = "I_SectionPlaneFreezed"
SECTIONPLANE.IconNameNotUpToDateANDFreezed = "I_SectionPlaneNotUpToDateFreezed"
