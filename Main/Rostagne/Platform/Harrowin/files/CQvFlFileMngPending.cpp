// The file sub-manager's Save and Open commands and its screen copy until
// their own sources join the library: each answers as with nothing done.
#include "CQvFlFileMng.h"

void CQvFlFileMng::OnSave() {}

void CQvFlFileMng::OnOpen() {}

int32_t CQvFlFileMng::SaveBitmapAsPng(HBITMAP)
{
    return QVFL_NOT_DONE;
}

int32_t CQvFlFileMng::ExecuteScreenCopy()
{
    return QVFL_NOT_DONE;
}
