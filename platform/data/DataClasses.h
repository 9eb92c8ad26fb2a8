// The registration of the data classes a definition may hold, for every
// program that reads definitions.
#pragma once

namespace DataClasses {

// Registers connections, queries, tables, stored procedures, update
// statements, data sources, client datasets and the stored field classes.
void RegisterClasses();

} // namespace DataClasses
