// Declares the writer of one field's registration in project.inc and its number and type texts.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "qorcc/domain/Project.h"

namespace qorcc::infrastructure {

// Writes the script text that registers one field on a descriptor: the local that holds its
// default where the form needs one, the guarded call of `callName`, and the return line.
void emitFieldOnDesc(std::ostringstream& out, std::string_view callName, const std::string& descName,
                     const std::string& indent, const domain::ConfigField& field);

// The include's type define a field of this type is registered with ("FLOAT" for DOUBLE,
// "UINT8" for the byte ARRAY); empty for a code outside the table.
std::string_view deviceTypeDefine(domain::FieldType type);

// An integral value below 1e16 as an integer, otherwise 15 significant digits in the
// shortest of fixed and scientific form; always with a point as decimal separator.
std::string formatNumber(double value);

// A real literal of the script language: always a fraction ("3.0"), an exponent without a
// plus sign ("1.0e16"); a value without a finite form gives "0.0".
std::string rationalLiteral(double value);

// A copy ordered by ascending idx; fields with equal idx keep their order.
std::vector<domain::ConfigField> sortedByIdx(const std::vector<domain::ConfigField>& fields);

}  // namespace qorcc::infrastructure
