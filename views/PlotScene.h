#pragma once
// The markup scene of a plot pane, made when it is looked at: the pane says that its scene changed
// (SceneChanged) with each message it takes, and the scene is made (MakeScene) when the pane paints
// it or someone reads it, from the state of that moment. A plot that is not shown, or that gets
// many messages between two paints, as a fast playback brings them, makes it no more often than it
// shows it.

#include <QString>

#include <memory>

#include "toolkit/Markup.h"

class CPlotScene : public markup::Context {
 public:
  // The scene as it stands now, its markup and its root (null before the first change): made
  // first when it changed since it was last made. Reading makes it, so the readers, which change
  // nothing the plot shows, stay const.
  const QString& GetSceneMarkup() const;
  markup::Element* GetScene() const;

 protected:
  void SceneChanged() { m_bChanged = true; }
  // Makes the scene when it changed since it was last made.
  void MakeSceneIfChanged() const;
  // The pane's own making of the scene: it builds the markup and hands it to SetScene.
  virtual void MakeScene() = 0;
  void SetScene(const QString& markup);

 private:
  std::unique_ptr<markup::Element> m_pScene;
  QString m_strScene;
  bool m_bChanged = false;
};
