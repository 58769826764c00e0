#pragma once
// The two program-wide window instances, each created on first reference and
// kept until the process ends.
class FrmMain;
class FrmDemo;

FrmMain& frmMain();
FrmDemo& frmDemo();

// Drops both instances, so that a test can start from a fresh program.
void DestroyFormsForTesting();
