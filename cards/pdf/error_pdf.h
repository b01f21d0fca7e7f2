#pragma once
// The PDF writer's failure, thrown by every part of it.

#include <stdexcept>

namespace cards {

// A failure of the PDF writer; what() is the readable text shown to the user.
class ErrorPdf : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace cards
