/*
 * Maps an errno value to a short German phrase through one switch, in which only ENOENT depends on
 * the writing flag.
 */
#include "project/file_error.h"

#include <cerrno>

std::string fileErrorReason(int errorNumber, bool writing)
{
    switch (errorNumber) {
    case ENOENT:
        return writing ? "Ordner nicht gefunden" : "Datei nicht gefunden";
    case ENOTDIR:
        return "Ordner nicht gefunden";
    case EACCES:
    case EPERM:
        return "Zugriff verweigert";
    case EISDIR:
        return "Ist ein Ordner, keine Datei";
    case ENOSPC:
        return "Datenträger voll";
    case EDQUOT:
        return "Speicherkontingent erschöpft";
    case EFBIG:
        return "Datei zu groß";
    case EROFS:
        return "Datenträger schreibgeschützt";
    case EIO:
        return "Ein-/Ausgabefehler";
    case ENAMETOOLONG:
        return "Name zu lang";
    case ELOOP:
        return "Zu viele symbolische Verknüpfungen";
    case EMFILE:
    case ENFILE:
        return "Zu viele offene Dateien";
    case EBUSY:
    case ETXTBSY:
        return "Datei wird benutzt";
    // FileFailure starts with 0 when the system gave no number, so this must not read like a
    // numbered system error.
    case 0:
        return "Ursache unbekannt";
    // The number stays visible for unlisted errors: 9999 gives "Systemfehler 9999".
    default:
        return "Systemfehler " + std::to_string(errorNumber);
    }
}
