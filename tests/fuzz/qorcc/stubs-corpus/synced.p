// Fleet log. `qorcc sync-stubs` brings the handlers below in line with tw_project.json: it adds
// the live-data, archive and ignition handlers and gives report() the size the project declares.
#include "project.inc"

// Speed limit in km/h.
new g_limit = 90;

public start()
{
    Diagnostics("fleet log started");
    SetTimer(0, "onArchive", 10000, true);
}

public report(data[], size)
{
    Diagnostics("report of %d cells", data[0]);
    EmitEvent("fleet/report", data[0]);
}

public setLimit(limit)
{
    g_limit = limit;
}

// ---- Persisted handles (use GetVar in any callback) ----
// init() сохраняет дескрипторы — AMX стартует с чистого листа на
// каждый public entry, локальные/глобальные переменные обнуляются.
//
// Конфигурация — пример чтения параметра (раскомментировать
// и подставить имя поля из tw_project.json → configFields):
//   new value;
//   ConfigGet("<configFieldName>", value);
//
// Архив — готовый блок для tick() или своего обработчика
// (clientId восстанавливается из persisted SetVar):
//   new clientId = GetVar("_arch_trips_id");
//   ArchiveWriteData(clientId, "<archiveFieldName>", value);
//
// LiveData — callback ниже вызывается прошивкой автоматически,
// поля пишутся через WriteLiveData("name", value).

public onLive()
{
    // livedata callback — firmware вызывает без аргументов
    WriteLiveData("speed", 0);
    WriteLiveData("driver", "");
}

public onArchive()
{
    // archive callback — подписать в start():
    //   SetTimer(0, "onArchive", 10000, true);
    new clientId = GetVar("_arch_trips_id");
    ArchiveWriteData(clientId,
        "km", 0,
        "driver", "");
}

event onIgnition(on)
{
    // TODO: implement
    return 0;
}
