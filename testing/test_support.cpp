// Shared test helpers grow here as each area needs them.
namespace testing_support {
int linkAnchor() { return 0; }
}  // namespace testing_support
