#pragma once
// The one error of the batch command's option readers.

#include <stdexcept>

namespace cards {

// Arguments that cannot go together or values that cannot be read: the batch
// command shows what() and its help, and ends with status 2.
class ErrorUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace cards
