// The test control channel's requests on the build definition of the active view:
//   tie <field> <axis> <position>   a new dimension fed by the field, as a field dropped on the view
//   weight <field>                  the definition's weight field
//   definition                      the definition's state: kind, path, weight, dimension fields
//   cells                           every cell of the active table, by item codes
#pragma once

#include <string>

class GMarvixView;

// False when the verb is not one of these.
bool GTestControl_BuilderRequest(GMarvixView* view, const std::string& verb, const std::string& arg,
                                 std::string* reply);
