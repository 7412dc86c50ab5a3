#include "CQvDisableDlg.h"

CQvDisableDlg::CQvDisableDlg() : QDialog(nullptr) {}

CQvDisableDlg::~CQvDisableDlg() = default;
