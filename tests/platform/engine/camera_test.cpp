/*
 * Checks which camera is picked, as the main one or for a layer, and how points map between world,
 * viewport and screen space. The fixture sets the screen to 1280 x 720 before each test, which the
 * aspect and pixel figures rest on, and Make puts a camera on a new object of its own. Mappings
 * are compared with hand-worked points and by round trips.
 */
#include "platform/engine/camera.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.y, want.y, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.z, want.z, tolerance) << got.ToString() << " vs " << want.ToString();
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::SetSize(1280, 720); }
  Ref<Camera> Make(const char* name, Vector3 at, bool main) {
    Ref<GameObject> go = GameObject::Create(name);
    // main() goes by this tag: an untagged camera is not returned even when it is the only one
    // enabled.
    if (main) go->set_tag("MainCamera");
    go->transform()->set_position(at);
    return go->AddComponent<Camera>();
  }
  Player player;
};

TEST_F(CameraTest, MainAndAllCameras) {
  EXPECT_FALSE(Camera::main());
  Ref<Camera> side = Make("side", {}, false);
  Ref<Camera> first = Make("first", {}, true);
  Ref<Camera> second = Make("second", {}, true);
  side->set_depth(-1);
  first->set_depth(2);
  // Of the two tagged cameras, first comes later in depth order, so main() does not simply take
  // the first tagged entry of the sorted list.
  EXPECT_EQ(Camera::main(), first);
  std::vector<Ref<Camera>> all;
  Camera::GetAllCameras(all);
  EXPECT_EQ(all, (std::vector<Ref<Camera>>{side, second, first}));
  first->set_enabled(false);
  EXPECT_EQ(Camera::main(), second);
  second->gameObject()->SetActive(false);
  EXPECT_FALSE(Camera::main());
  EXPECT_EQ(Camera::allCamerasCount(), 1);
  DestroyImmediate(side->gameObject());
  EXPECT_EQ(Camera::allCamerasCount(), 0);
}

TEST_F(CameraTest, FindForLayerPrefersTheMainCameraThenDepth) {
  Ref<Camera> ui = Make("ui", {}, false);
  Ref<Camera> low = Make("low", {}, false);
  Ref<Camera> main = Make("main", {}, true);
  ui->set_depth(5);
  low->set_depth(-3);
  ui->set_cullingMask(1 << 5);
  low->set_cullingMask((1 << 5) | (1 << 8));
  main->set_cullingMask(1 << 0);
  EXPECT_EQ(Camera::FindForLayer(0), main);
  EXPECT_EQ(Camera::FindForLayer(5), low);  // lowest depth first, main does not hold it
  EXPECT_EQ(Camera::FindForLayer(8), low);
  EXPECT_FALSE(Camera::FindForLayer(9));
  // A 32-bit mask has bits 0 to 31, and shifting an int by -1 or 32 is undefined in C++, so layers
  // outside that range have to yield no camera.
  EXPECT_FALSE(Camera::FindForLayer(-1));
  EXPECT_FALSE(Camera::FindForLayer(32));
  low->set_enabled(false);
  EXPECT_EQ(Camera::FindForLayer(5), ui);
}

TEST_F(CameraTest, PerspectiveMapping) {
  Ref<Camera> cam = Make("cam", {0, 0, -10}, true);
  cam->set_fieldOfView(90);
  EXPECT_NEAR(cam->aspect(), 1280.0f / 720.0f, 1e-6f);
  EXPECT_EQ(cam->pixelRect(), Rect(0, 0, 1280, 720));
  ExpectNear(cam->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10});
  ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {640, 360, 10});
  // At distance 10 with a 90 degree view the top edge is y = 10.
  ExpectNear(cam->WorldToViewportPoint({0, 10, 0}), {0.5f, 1, 10});
  const Vector3 samples[] = {{0, 0, 5}, {0.1f, 0.9f, 3}, {1, 1, 100}, {0.25f, 0.5f, 0.3f}};
  for (Vector3 v : samples) {
    SCOPED_TRACE(v.ToString());
    // The sample depths are above zero because a perspective view shrinks to a single point at
    // depth 0, where x and y could not be recovered.
    ExpectNear(cam->WorldToViewportPoint(cam->ViewportToWorldPoint(v)), v);
    Vector3 s = cam->ViewportToScreenPoint(v);
    ExpectNear(cam->ScreenToViewportPoint(s), v);
    ExpectNear(cam->ScreenToWorldPoint(s), cam->ViewportToWorldPoint(v));
  }
  Ray ray = cam->ScreenPointToRay({640, 360, 0});
  // The ray starts 0.3 in front of the camera, not at it: -10 + 0.3 = -9.7.
  ExpectNear(ray.origin(), {0, 0, -9.7f});
  ExpectNear(ray.direction(), {0, 0, 1});
  // A turned camera maps through its rotation.
  cam->transform()->set_eulerAngles({0, 90, 0});
  ExpectNear(cam->WorldToViewportPoint({10, 0, -10}), {0.5f, 0.5f, 10});
}

TEST_F(CameraTest, OrthographicMappingAndViewportRect) {
  Ref<Camera> cam = Make("cam", {0, 0, -10}, true);
  cam->set_orthographic(true);
  cam->set_orthographicSize(5);
  // The orthographic size is half the view height, so the half width is 5 * 16 / 9, about 8.89.
  float hw = 5 * 1280.0f / 720.0f;
  ExpectNear(cam->WorldToViewportPoint({hw, 5, 0}), {1, 1, 10});
  ExpectNear(cam->ViewportToWorldPoint({0, 0, 10}), {-hw, -5, 0});
  Ray ray = cam->ViewportPointToRay({0, 1, 0});
  ExpectNear(ray.direction(), {0, 0, 1});
  // Left half of the screen.
  cam->set_rect({0, 0, 0.5f, 1});
  EXPECT_EQ(cam->pixelRect(), Rect(0, 0, 640, 720));
  EXPECT_EQ(cam->pixelWidth(), 640);
  // Viewport coordinates span the camera's own rect, so 1 lands on x = 640 here, not 1280.
  ExpectNear(cam->ViewportToScreenPoint({1, 1, 0}), {640, 720, 0});
  // The rect is kept as fractions of the screen, so the pixels follow a new size: 0.5 * 800 = 400.
  Screen::SetSize(800, 600);
  EXPECT_EQ(cam->pixelRect(), Rect(0, 0, 400, 600));
}

}  // namespace
}  // namespace engine
