#pragma once

#include <stdexcept>
#include <string>

#include "velquin/export.h"

namespace velquin {

// Thrown when a settings file ("commsetting.ini", "LogSetting.ini") cannot be rewritten.
// The file keeps its previous content (unless the failure came in the middle of an
// in-place rewrite, which docs/settings.md describes). Only saveFile() of CommSetting and
// LogManagement throw it; Velquin's methods never do. what() is "opne  file ,errno=" or
// "write  file ,errno=" followed by the file name and the system error number.
class VELQUIN_EXPORT SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace velquin
