#pragma once
// Stands for the bridge's public header in the layer check's fixture.
