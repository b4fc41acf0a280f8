#pragma once

struct st_mysql;

namespace calvenor::db {

class Connection;

// Gives a handle the file hooks of LOAD DATA LOCAL that read only the file `connection` allows
// at that moment (Connection::allowedLocalFile); every other request of the server is refused.
void installLocalInfileGate(st_mysql* handle, Connection* connection);

} // namespace calvenor::db
