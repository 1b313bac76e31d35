// The model layer's test bed: a represent core whose model manager is the
// fake engine's, one scene record on the fake scene, a scene object, and the
// log. At the end every collected model is released and no engine reference
// may be left or given back twice.
#pragma once

#include "model/KRLScene.h"
#include "model/KRLSceneObject.h"
#include "model/KRepresentCore.h"
#include "tests/model/KFakeEngine.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

class KTestSceneObject : public KRLSceneObject
{
public:
    HRESULT OnPlayAnimationFinish(IQV3DAnimationController*) override { return S_OK; }
    HRESULT OnAnimationEvent(DWORD, DWORD, DWORD) override { return S_OK; }
    HRESULT OnMotionNotify(DWORD, DWORD, DWORD) override { return S_OK; }
    HRESULT OnPositionChange(const QV3DVECTOR*) override { return S_OK; }
    HRESULT OnRotationChange(const QV3DQUATERNION*) override { return S_OK; }
    HRESULT OnAlphaChange(float) override { return S_OK; }
    HRESULT GetBBox(QV3DVECTOR*, QV3DVECTOR*) override { return S_OK; }
};

class KModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Core.m_pi3DModelManager = &m_Engine.m_ModelManager;
        s_pRepresentCore          = &m_Core;
        m_Scene.p3DScene = &m_Engine.m_Scene;
        m_Engine.Name(&m_Object, "obj");
        m_Engine.Name(&m_Scene.ModelGCMgr, "gc");
    }

    void TearDown() override
    {
        m_Scene.ModelGCMgr.Exit();
        s_pRepresentCore = NULL;
        EXPECT_EQ(0, m_Engine.LiveReferences());
        EXPECT_EQ(0, m_Engine.OverReleases());
        EXPECT_EQ(0, m_Engine.RegisteredHandlers());
    }

    // the texts of the lines logged so far, and a fresh start
    std::vector<std::string> Logged() const { return m_Log.Texts(); }

    // the release of the collected models, as at the end of a frame
    void EndFrame() { m_Scene.ModelGCMgr.Activate(); }

    KLogCapture      m_Log;
    KFakeEngine      m_Engine;
    KRepresentCore   m_Core;
    KRLScene         m_Scene;
    KTestSceneObject m_Object;
};

// "QVLOG_PROCESS_ERROR(<expr>) at line " prefix of a process error, for
// comparisons that leave out the line number
std::string KProcessError(const std::string& strExpression, const std::string& strFunction);
std::string KCheckError(const std::string& strExpression, const std::string& strFunction);
std::string KComProcessError(unsigned uCode, const std::string& strFunction);
std::string KComCheckError(unsigned uCode, const std::string& strFunction);
// the logged lines with "at line N" taken out
std::vector<std::string> KWithoutLines(const std::vector<std::string>& aLine);
