#pragma once

#include <stdexcept>
#include <string>

#include "velquin/export.h"

namespace velquin {

// Thrown when a settings file ("commsetting.ini", "LogSetting.ini") cannot be rewritten.
// The file keeps its previous content. what() is "opne  file ,errno=" or
// "write  file ,errno=" followed by the file name and the system error number.
class VELQUIN_EXPORT SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace velquin
