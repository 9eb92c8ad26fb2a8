// The dataset routines of the service: closing a form's or a report's
// datasets, and preparing and opening them with a detail's filter filled from
// its master.
#include "service/UArquivos1.h"

#include "engine/RLReport.h"
#include "platform/data/DBClient.h"
#include "platform/data/ZDataset.h"
#include "platform/system/Strings.h"
#include "platform/web/Forms.h"
#include "service/UConstantes.h"

namespace UArquivos1 {

// These stay null until InitializeUnit has run, so no unit may call through them earlier.
bool (*pAbreComCursor)(TDataSet *D) = nullptr;
bool (*pFechaDataSet)(TDataSet *D) = nullptr;
bool (*pAbreTodos)(TComponent *Owner) = nullptr;
bool (*pFechaTodos)(TComponent *Owner) = nullptr;

namespace {

// Read afresh on each call: the answer turns false as soon as AbreTodos has cleared TipoBanco.
bool Desktop() { return UConstantes::TipoBanco == "fbdParadox"; }

// The five kinds the routines handle.
bool IsHandledDataSet(const TComponent *c) {
  // A stored procedure passes this test, yet FechaDataSet and AbreComCursor have no branch for it
  // and leave it as it is.
  return ClassCast<TZTable>(c) || ClassCast<TZQuery>(c) || ClassCast<TZReadOnlyQuery>(c) ||
         ClassCast<TClientDataSet>(c) || ClassCast<TZStoredProc>(c);
}

bool IsFormOrReport(const TComponent *c) { return ClassCast<TForm>(c) || ClassCast<TRLReport>(c); }

// The owned datasets of the five kinds with Tag 0, in component order.
std::vector<TDataSet *> OwnedDataSets(TComponent *owner) {
  std::vector<TDataSet *> out;
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent *c = owner->Components(i);
    if (IsHandledDataSet(c) && c->Tag == 0)
      out.push_back(static_cast<TDataSet *>(c));
  }
  return out;
}

// Empty when there is no connection or the dataset is of another kind; PreparaDataSet takes that
// as nothing to prepare.
std::string DatabaseOf(const TDataSet *d) {
  auto *z = ClassCast<TZAbstractRODataset>(d);
  return z && z->Connection() ? z->Connection()->Database : std::string();
}

} // namespace

bool FechaTodos(TComponent *Owner) {
  if (!Owner || !IsFormOrReport(Owner))
    return false;
  for (TDataSet *d : OwnedDataSets(Owner))
    FechaDataSet(d);
  return true;
}

bool FechaDataSet(TDataSet *D) {
  if (!D)
    return false;
  try {
    if (ClassCast<TZTable>(D)) {
      // A table with pending updates stays open so that they are not lost. Otherwise Cancel drops
      // a record still being edited before the table closes.
      if (!D->UpdatesPending() && D->Active()) {
        D->Cancel();
        D->Close();
      }
    } else if (ClassCast<TZReadOnlyQuery>(D)) {
      if (D->Active())
        D->Close();
    } else if (ClassCast<TZQuery>(D)) {
      if (!D->UpdatesPending() && D->Active())
        D->Close();
    } else if (auto *client = ClassCast<TClientDataSet>(D)) {
      // One without a file has nowhere to go back to: it stays open.
      if (client->Active() && !client->FileName.empty())
        client->Close();
    }
  } catch (const Exception &) {
  }
  return true;
}

bool AbreTodos(TComponent *Owner) {
  if (!Owner)
    return false;
  // Must come before PreparaTodos: while the kind is still "fbdParadox", Desktop() makes
  // PreparaDataSet skip its work.
  UConstantes::TipoBanco.clear();
  PreparaTodos(Owner);
  if (IsFormOrReport(Owner))
    for (TDataSet *d : OwnedDataSets(Owner))
      AbreComCursor(d);
  return true;
}

// Unlike the opening loop, this takes any kind of owner and ignores Tag, so datasets that
// AbreTodos will not open are prepared too.
void PreparaTodos(TComponent *Owner) {
  if (!Owner)
    return;
  for (int i = 0; i < Owner->ComponentCount(); ++i) {
    TComponent *c = Owner->Components(i);
    if (ClassCast<TZTable>(c) || ClassCast<TZQuery>(c))
      PreparaDataSet(static_cast<TDataSet *>(c));
  }
}

bool AbreComCursor(TDataSet *D) {
  // An open dataset counts as done. This also ends the walk up a chain of masters, since
  // AplicaFiltroMestre calls back here for each master.
  if (!D || D->Active())
    return true;
  if (ClassCast<TZTable>(D) || ClassCast<TZQuery>(D) || ClassCast<TZReadOnlyQuery>(D)) {
    // The filter is filled before the open so that the dataset opens with its master's values. The
    // result is not checked: the open follows either way.
    AplicaFiltroMestre(D);
    AbreDataSet(D);
  } else if (auto *client = ClassCast<TClientDataSet>(D)) {
    if (!client->FileName.empty())
      client->Open();
  }
  return true;
}

bool AbreDataSet(TDataSet *D) {
  if (!ClassCast<TZTable>(D) && !ClassCast<TZReadOnlyQuery>(D) && !ClassCast<TZQuery>(D))
    return true;
  try {
    // PreparaTodos may have prepared this dataset already. An index order that is set is kept, but
    // each further pass over a query can strip one more qualifier from a line.
    PreparaDataSet(D);
    D->Open();
  } catch (const Exception &) {
  }
  return true;
}

bool PreparaDataSet(TDataSet *D) {
  try {
    if (ClassCast<TZTable>(D)) {
      std::string database = DatabaseOf(D);
      // An open table, one without a database name and the desktop kind need no preparation, which
      // counts as success.
      if (D->Active() || database.empty() || Desktop())
        return true;
      if (EhBaseDados(database))
        return DefineIndice(D);
    } else if (ClassCast<TZQuery>(D)) {
      std::string database = DatabaseOf(D);
      if (!D->Active() && !database.empty() && !Desktop() && EhBaseDados(database))
        RetiraQualificador(D);
    }
    return true;
  } catch (const Exception &) {
    return false;
  }
}

bool EhBaseDados(const std::string &Database) {
  static const char *const systemDatabases[] = {"TEMPORARIO", "PADRAO",   "FORMAS",
                                                "USUARIO",    "MSACCESS", "PROGRAMAS"};
  // The names are sought anywhere in the upper-cased path, directories included:
  // "/dados/Usuarios/x.fdb" contains "USUARIO" and gives false.
  std::string upper = AnsiUpperCase(Database);
  for (const char *name : systemDatabases)
    if (upper.find(name) != std::string::npos)
      return false;
  return true;
}

bool DefineIndice(TDataSet *T) {
  try {
    auto *table = ClassCast<TZTable>(T);
    // The rfind at position 0 is a prefix test, so tables named "T_..." get no order. "CLIENTES"
    // gets "IS_CLIENTES"; a name of 30 characters makes 33 and loses its last two.
    if (table && !Desktop() && table->IndexFieldNames.empty() &&
        table->TableName.rfind("T_", 0) != 0)
      table->IndexFieldNames = ("IS_" + table->TableName).substr(0, 31);
    return true;
  } catch (const Exception &) {
    return false;
  }
}

bool RetiraQualificador(TDataSet *Q) {
  auto *query = ClassCast<TZAbstractRODataset>(Q);
  if (!query)
    return false;
  std::vector<std::string> lines = query->SQLLines();
  bool changed = false;
  for (std::string &line : lines) {
    char quote = '"';
    // Double quotes are tried first, single quotes only when the line has no double quote followed
    // by a colon. In "FROM ':DADOS:'CLI" open is 5 and close is 13, so nine characters go and
    // "FROM CLI" remains.
    size_t open = line.find("\":");
    if (open == std::string::npos) {
      quote = '\'';
      open = line.find("':");
    }
    if (open == std::string::npos)
      continue;
    // The distance of at least 3 keeps the colon after the opening quote from also serving as the
    // one before the closing quote, as it would in "':'".
    size_t close = line.find(quote, open + 1);
    // Only a qualifier (':DADOS:') goes; a string literal such as ':00' is SQL.
    if (close == std::string::npos || close < open + 3 || line[close - 1] != ':')
      continue;
    line.erase(open, close - open + 1);
    changed = true;
  }
  if (changed)
    query->SetSQLLines(lines);
  return changed;
}

int ExtraiParametros(const std::string &Filter, TNomesParametros &Names) {
  for (std::string &name : Names)
    name.clear();
  int count = 0;
  // A colon in the last position has no name after it and is not looked at. Collecting stops when
  // the array is full.
  for (size_t i = 0; i + 1 < Filter.size() && count < MaxParametros; ++i) {
    if (Filter[i] != ':')
      continue;
    // Only a space or the end of the filter closes a name, so a filter needs a space between a
    // name and a following parenthesis.
    size_t end = Filter.find(' ', i + 1);
    Names[count++] = Trim(Filter.substr(i + 1, end == std::string::npos ? end : end - i - 1));
  }
  // An index, not a count: two names give 1, so callers loop up to and including it.
  return count - 1;
}

bool AplicaFiltroMestre(TDataSet *D) {
  try {
    if (!D || !D->Filtered)
      return true;
    TDataSource *source = nullptr;
    if (auto *table = ClassCast<TZTable>(D))
      source = table->MasterSource();
    else if (auto *query = ClassCast<TZQuery>(D))
      source = query->DataSource();
    else
      return true;
    if (!source)
      return true;
    TDataSet *master = source->DataSet();
    if (!master)
      return false;
    TNomesParametros names;
    int last = ExtraiParametros(D->Filter, names);
    if (last < 0)
      return true;
    // The values come from the master's current record, so it must be open first. Its own filter
    // is filled from its own master on the way.
    AbreComCursor(master);
    // One pass from left to right: a value that holds ":" and a later name
    // is never taken for that name.
    const std::string &filter = D->Filter;
    // With COD 7 and a text field TIPO holding A, "COD = :COD AND TIPO = :TIPO" becomes "COD = 7
    // AND TIPO = 'A'". After the first name pos is 10, just behind ":COD".
    std::string result;
    size_t pos = 0;
    for (int i = 0; i <= last; ++i) {
      TField *field = master->FieldByName(names[i]);
      std::string value = field->AsString();
      if (ClassCast<TStringField>(field) || ClassCast<TDateTimeField>(field))
        value = QuotedStr(value);
      // Searching from pos lets a name used twice be filled at both places. A failure here leaves
      // D->Filter as it was, since only result has been built.
      size_t at = filter.find(":" + names[i], pos);
      if (at == std::string::npos)
        return false;
      result += filter.substr(pos, at - pos) + value;
      pos = at + 1 + names[i].size();
    }
    // filter refers to D->Filter itself, so the assignment has to wait until the last piece is
    // read. The parameters are then gone: moving the master to another record does not refill
    // them.
    D->Filter = result + filter.substr(pos);
    return true;
  } catch (const Exception &) {
    return false;
  }
}

void InitializeUnit() {
  pAbreComCursor = AbreComCursor;
  pFechaDataSet = FechaDataSet;
  pAbreTodos = AbreTodos;
  pFechaTodos = FechaTodos;
}

} // namespace UArquivos1
