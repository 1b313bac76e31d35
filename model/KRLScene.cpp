/*
 * Starts a scene with handle 0, no engine scene and no window.
 */
#include "model/KRLScene.h"

KRLScene::KRLScene()
    : dwScene(0)
    , p3DScene(NULL)
    , nOutputWindowID(-1)
{
}

KRLScene::~KRLScene()
{
}
