#include "velquin/CommSetting.h"

// Placeholder until the settings engine lands.
namespace velquin {
void CommSetting::saveFile() {}
}  // namespace velquin
