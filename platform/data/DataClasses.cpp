// Registers the streamable data classes with the class registry in one place.
#include "platform/data/DataClasses.h"

#include "platform/data/DBClient.h"
#include "platform/data/ZConnection.h"
#include "platform/data/ZDataset.h"

namespace DataClasses {

// Hands the registry the class information of each class in the list, from connections and queries
// to stored fields; a program calls it before it reads definitions, and a new streamable class
// must join the list to be registered here.
void RegisterClasses() {
  for (const TClassInfo *c :
       {&TZConnection::StaticClass(), &TZReadOnlyQuery::StaticClass(), &TZQuery::StaticClass(),
        &TZTable::StaticClass(), &TZStoredProc::StaticClass(), &TZUpdateSQL::StaticClass(),
        &TDataSource::StaticClass(), &TClientDataSet::StaticClass(), &TIntegerField::StaticClass(),
        &TStringField::StaticClass(), &TFloatField::StaticClass(), &TBCDField::StaticClass(),
        &TDateField::StaticClass(), &TMemoField::StaticClass()})
    Classes::RegisterClass(*c);
}

} // namespace DataClasses
