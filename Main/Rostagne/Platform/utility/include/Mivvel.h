/* The settings text reader: one setting of SuData_Orveli.txt by its id.
 *
 * The file is read from the process's current folder as it was when the
 * library was loaded, again at every call. text receives the value text (a
 * buffer of at least MIVVEL_TEXT_SIZE characters), value its number (-1 for
 * plain texts). Both become empty and -1 on entry and keep that unless the
 * result is MIVVEL_OK. */
#ifndef ORVELIN_MIVVEL_H
#define ORVELIN_MIVVEL_H

#ifdef __cplusplus
extern "C" {
#endif

enum {
    MIVVEL_OK = 0,
    MIVVEL_UNKNOWN_ID = 1,
    MIVVEL_NO_FILE = 2,
    MIVVEL_NOT_FOUND = 3,
    MIVVEL_NOT_IN_LIST = 4,
    MIVVEL_TEXT_SIZE = 64
};

int Mivvel(int id, char *text, int *value);

#ifdef __cplusplus
}
#endif

#endif
