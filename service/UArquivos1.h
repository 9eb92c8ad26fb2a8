// Opening and closing the datasets of a form or a report: the closing side
// that a report's form runs when it closes, and the opening side that
// prepares tables and queries for the database kind, fills a detail's filter
// from its master's record and opens them. There is no screen cursor here,
// so the wait cursors of the opening side show nothing.
#pragma once

#include <array>
#include <string>

class TComponent;
class TDataSet;

namespace UArquivos1 {

// The most names ExtraiParametros collects.
constexpr int MaxParametros = 51;
using TNomesParametros = std::array<std::string, MaxParametros>;

// Closes the datasets with Tag 0 that a form or a report owns, in component
// order; other owners are left alone.
bool FechaTodos(TComponent *Owner);
// Closes one open table, query or client dataset (the last only when it has
// a file name); a stored procedure stays open, and a failure to close is ignored.
bool FechaDataSet(TDataSet *D);
// Clears TipoBanco, prepares the owner's tables and queries and opens the
// datasets with Tag 0 of a form or a report, in component order.
bool AbreTodos(TComponent *Owner);
void PreparaTodos(TComponent *Owner);
// Opens a closed dataset, a table or query with its master's filter filled
// in; always True. Only a client dataset that cannot open from its file raises.
bool AbreComCursor(TDataSet *D);
// Prepares and opens a table or query, ignoring failures (it stays closed).
bool AbreDataSet(TDataSet *D);
// Prepares a closed table or query of a server database; False on a failure.
bool PreparaDataSet(TDataSet *D);
// Whether a database holds report data, not one of the system's own.
bool EhBaseDados(const std::string &Database);
// Gives a server table without an index order the order "IS_" + TableName.
bool DefineIndice(TDataSet *T);
// Removes the first alias qualifier (':DADOS:' or ":DADOS:") of each line of
// a query's SQL; True when any line changed.
bool RetiraQualificador(TDataSet *Q);
// Collects the names of the ":NAME" parameters of a filter; the index of the
// last one found, -1 for none.
int ExtraiParametros(const std::string &Filter, TNomesParametros &Names);
// Fills a filtered detail's ":NAME" parameters from its master's current
// record, quoting text and dates; False when a name cannot be filled.
bool AplicaFiltroMestre(TDataSet *D);

// The unit's routines as the service's other units call them; set by InitializeUnit.
extern bool (*pAbreComCursor)(TDataSet *D);
extern bool (*pFechaDataSet)(TDataSet *D);
extern bool (*pAbreTodos)(TComponent *Owner);
extern bool (*pFechaTodos)(TComponent *Owner);

void InitializeUnit();

} // namespace UArquivos1
