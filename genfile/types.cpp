/*
 * Writes any missing-value marker to a stream as the text NA.
 */
#include "genfile/types.h"

namespace genfile {

std::ostream& operator<<(std::ostream& out, MissingValue const&) { return out << "NA"; }

}  // namespace genfile
