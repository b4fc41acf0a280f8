#pragma once

#include <QString>

namespace calvenor::shell {

// The built-in routine templates that "New Procedure" and "New Function" hand the procedure
// builder: item 0 ("my_procedure.sql") creates `new_procedure`, item 1 ("my_function.sql")
// creates `my_function`; both start with the same comment block. Lines end with CR LF. Any
// other item gives an empty text.
QString routineTemplate(int item);

} // namespace calvenor::shell
