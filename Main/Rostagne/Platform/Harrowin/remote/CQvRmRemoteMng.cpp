#include "CQvRmRemoteMng.h"

CQvRmRemoteMng::CQvRmRemoteMng() = default;

CQvRmRemoteMng::~CQvRmRemoteMng() = default;

int CQvRmRemoteMng::OnCreate(uint32_t)
{
    return 0;
}

int CQvRmRemoteMng::OnExit()
{
    return 0;
}

int CQvRmRemoteMng::OnConnect(HWND)
{
    return 0;
}

void CQvRmRemoteMng::Initialize() {}
